// The decrypted ranking reply: parsed whole or refused with a reason, never half.
#include <cstdlib>

#include "FuzzInput.h"
#include "online/ranking/RankingReply.h"

using Velmora::Tsubaro::RankingReply;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const RankingReply reply = RankingReply::Parse(AsText(data, size));
    if (!reply.ok() && !reply.rows.empty()) std::abort();
    return 0;
}
