/*
 * Queues drawings, packs them into rows of one texture and registers their rectangles with a
 * sprite sheet. Build fixes the layout at once but leaves painting to a callback, which first
 * tries a file of raw RGBA bytes and otherwise runs the draws on a Canvas and stores the result.
 * The folder for those files is process-wide state that the callback reads when it runs, so it
 * must be set before the first look at the pixels, not before Build. A file is matched by a hash
 * of everything that fixes the layout, plus the art's version.
 */
#include "scenes/art/Atlas.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "ArtVersion.h"
#include "engine/core/Debug.h"
#include "engine/storage/AtomicFile.h"

namespace Velmora::Tsubaro::art {

namespace {
constexpr int kMaxRow = 2048;
constexpr int kGap = 2;  // keeps filtering from bleeding a neighbour in

// A function-local static is built on first use, so the folder can be set or read during start-up
// in any order.
std::string& KeptFolder() {
    static std::string folder;
    return folder;
}

std::uint64_t Fnv(std::uint64_t h, const std::string& text) {
    // FNV-1a: xor first, then multiply, with wrap-around intended. The unsigned char keeps bytes
    // above 0x7f from being sign-extended into the hash.
    for (unsigned char c : text) h = (h ^ c) * 1099511628211ull;
    return h;
}

// The file of a sheet's pixels: its name, and a hash of the art's version and the layout.
std::string KeptFile(const std::string& folder, const std::string& sheet, const std::string& key) {
    // Two sheet names that clean up to the same text still get different files, because the key
    // holds the raw name.
    std::string safe;
    for (char c : sheet) safe += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    // Sixteen hex digits and the terminating zero.
    char hash[17];
    std::snprintf(hash, sizeof hash, "%016llx",
                  static_cast<unsigned long long>(Fnv(14695981039346656037ull, key)));
    return folder + "/" + safe + "-" + hash + ".rgba";
}

bool ReadKept(const std::string& file, engine::Texture& into) {
    // Opened at the end, so that tellg gives the file's size before anything is read.
    std::ifstream in(file, std::ios::binary | std::ios::ate);
    if (!in) return false;
    const std::size_t size = static_cast<std::size_t>(in.tellg());
    // A file of another size, such as a truncated one, counts as absent, and the sheet is painted
    // anew.
    if (size != static_cast<std::size_t>(into.width()) * into.height() * 4) return false;
    std::vector<std::uint8_t> px(size);  // read straight in, at its full size
    in.seekg(0);
    if (!in.read(reinterpret_cast<char*>(px.data()), static_cast<std::streamsize>(size)))
        return false;
    return into.Assign(std::move(px));
}

void Keep(const std::string& folder, const std::string& file, const engine::Texture& t) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    // The sheet's copies from older art or layouts are of no more use.
    const std::string name = std::filesystem::path(file).filename().string();
    // For "effects-<hash>.rgba" the prefix is "effects-". Hyphens inside sheet names have become
    // underscores, so a sheet "effects2" or "effects-b" does not match it.
    const std::string prefix = name.substr(0, name.rfind('-') + 1);
    for (const auto& e : std::filesystem::directory_iterator(folder, ec)) {
        const std::string other = e.path().filename().string();
        if (other != name && other.rfind(prefix, 0) == 0 && e.path().extension() == ".rgba")
            std::filesystem::remove(e.path(), ec);
    }
    const auto& px = t.rgba();
    std::string error;
    if (!engine::WriteFileAtomically(file, std::string(px.begin(), px.end()), error))
        engine::Debug::LogWarning("Art: the painted sheet is not kept: " + error);
}
}  // namespace

void Atlas::KeepPaintedIn(std::string folder) {
    KeptFolder() = std::move(folder);
}

std::string Atlas::UserCacheFolder() {
    // A variable that is set but empty counts as unset. With neither variable the result is "",
    // which turns keeping off when passed to KeepPaintedIn.
    if (const char* x = std::getenv("XDG_CACHE_HOME"); x && *x)
        return std::string(x) + "/tsubaro/art";
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::string(home) + "/.cache/tsubaro/art";
    return "";
}

void Atlas::Add(std::string name, int width, int height, float pixelsPerUnit, Vec2 pivot,
                Draw draw) {
    m_entries.push_back({std::move(name), width, height, pixelsPerUnit, pivot, std::move(draw)});
}

void Atlas::Build(engine::SpriteSheet& sheet) const {
    struct Place {
        int x, y;
    };
    std::vector<Place> places;
    int x = 0, y = 0, rowH = 0, w = 0;
    for (const Entry& e : m_entries) {
        // The test on x lets a picture wider than the limit have a row to itself instead of
        // leaving an empty row before it. On the effect sheet eight 192-wide and three 144-wide
        // cells bring x to 8 * 194 + 3 * 146 = 1990; the next would end at 2134, so it starts a
        // row at y = 194.
        if (x > 0 && x + e.width > kMaxRow) {
            x = 0;
            y += rowH + kGap;
            rowH = 0;
        }
        places.push_back({x, y});
        x += e.width + kGap;
        w = std::max(w, x);
        rowH = std::max(rowH, e.height);
    }
    // Sizes and pivots now; the pixels when something first looks at them.
    const int width = std::max(w, 1), height = std::max(y + rowH, 1);
    // A changed drawing of unchanged size alters the key only through the version. Pivots and
    // pixels per unit stay out because they are given to the sheet on each run and are not stored
    // with the pixels.
    std::string key = std::string(TSUBARO_ART_VERSION) + "|" + sheet.name() + "|" +
                      std::to_string(width) + "x" + std::to_string(height);
    for (const Entry& e : m_entries)
        key += "|" + e.name + ":" + std::to_string(e.width) + "x" + std::to_string(e.height);
    auto texture = engine::Texture::Lazy(
        width, height,
        [entries = m_entries, places, width, height, key,
         name = sheet.name()](engine::Texture& into) {
            const std::string folder = KeptFolder();
            const std::string file = folder.empty() ? "" : KeptFile(folder, name, key);
            if (!file.empty() && ReadKept(file, into)) return;
            Canvas all(width, height);
            for (std::size_t i = 0; i < entries.size(); ++i) {
                const Entry& e = entries[i];
                // The view clips each draw to its cell, which keeps the gaps blank. Resetting the
                // frame stops one picture's origin, scale or mirroring from carrying over into the
                // next.
                all.SetView(places[i].x, places[i].y, e.width, e.height);
                all.SetFrame(0, 0);
                e.draw(all);
            }
            all.PaintInto(into);
            if (!file.empty()) Keep(folder, file, into);
        });
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        const Entry& e = m_entries[i];
        sheet.Add(e.name, texture,
                  engine::Rect{static_cast<float>(places[i].x), static_cast<float>(places[i].y),
                               static_cast<float>(e.width), static_cast<float>(e.height)},
                  e.ppu, e.pivot);
    }
}

}  // namespace Velmora::Tsubaro::art
