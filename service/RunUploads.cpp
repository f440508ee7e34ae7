/*
 * Issues run tickets and hands uploads to the store, adding the ticket limits of the settings to
 * each call and reporting every upload that was queued.
 */
#include "service/RunUploads.h"

#include <openssl/rand.h>

#include <array>

#include "engine/net/Cipher.h"
#include "service/Storage.h"

namespace tsubaro::service {

RunUploads::RunUploads(RunStore& store, RunUploadSettings settings, std::function<void()> queued)
    : m_store(store), m_settings(settings), m_queued(std::move(queued)) {}

std::string RunUploads::NewTicket(int64_t playerId) {
    std::array<unsigned char, 32> bytes{};
    // Only 1 means success. Throwing here keeps a predictable ticket from reaching the store.
    if (RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) != 1) {
        throw StorageError("no random bytes for a run ticket");
    }
    const std::string ticket = engine::Cipher::ToHex(
        std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    m_store.AddTicket(ticket, playerId, m_settings.ticketsKept, m_settings.ticketLifeMs);
    return ticket;
}

RunAdmission RunUploads::Add(const RunUpload& upload) {
    const RunAdmission admission = m_store.AddRun(upload, m_settings.ticketLifeMs);
    // Called after AddRun has returned, so that a woken worker can find the run. An empty callback
    // is skipped.
    if (admission == RunAdmission::Queued && m_queued) m_queued();
    return admission;
}

}  // namespace tsubaro::service
