/*
 * Builds sprite sheets on demand and keeps them in one registry, beside the factories and the
 * fallback loader that make them. Load answers from the built sheets or builds and stores a new
 * one, and Find goes through Load before asking the sheet for a sprite. A class-state reset
 * empties only the built sheets, so registrations outlast it.
 */
#include "engine/render/SpriteSheets.h"

#include <map>
#include <memory>

#include "engine/core/ClassState.h"
#include "engine/core/Debug.h"

namespace engine {

namespace {
struct Registry {
    std::map<std::string, SpriteSheets::Factory> factories;
    SpriteSheets::Loader fallback;
    std::map<std::string, std::unique_ptr<SpriteSheet>> loaded;
};
// Made on first use, so a Register call during static initialisation finds it ready whatever the
// order of the files.
Registry& Reg() {
    static Registry r;
    return r;
}
const ClassState::Registrar g_reset([] { SpriteSheets::Unload(); });
}  // namespace

// Registering a name again replaces its factory, but a sheet already built stays until Unload.
void SpriteSheets::Register(const std::string& sheetName, Factory factory) {
    Reg().factories[sheetName] = std::move(factory);
}

void SpriteSheets::SetFallbackLoader(Loader loader) {
    Reg().fallback = std::move(loader);
}

const SpriteSheet* SpriteSheets::Load(const std::string& sheetName) {
    Registry& r = Reg();
    if (auto it = r.loaded.find(sheetName); it != r.loaded.end()) return it->second.get();
    auto sheet = std::make_unique<SpriteSheet>(sheetName);
    bool found = false;
    if (auto f = r.factories.find(sheetName); f != r.factories.end()) {
        f->second(*sheet);
        found = true;
    } else if (r.fallback) {
        found = r.fallback(sheetName, *sheet);
    }
    // A miss is not stored, so the next request for the name tries again and warns again.
    if (!found) {
        Debug::LogWarning("Sprite sheet \"" + sheetName + "\" does not exist");
        return nullptr;
    }
    return (r.loaded[sheetName] = std::move(sheet)).get();
}

const Sprite* SpriteSheets::Find(const std::string& sheetName, const std::string& spriteName) {
    const SpriteSheet* sheet = Load(sheetName);
    if (!sheet) return nullptr;
    const Sprite* s = sheet->Find(spriteName);
    if (!s)
        Debug::LogWarning("Sprite \"" + spriteName + "\" does not exist in sheet \"" + sheetName +
                          "\"");
    return s;
}

bool SpriteSheets::IsLoaded(const std::string& sheetName) {
    return Reg().loaded.count(sheetName) > 0;
}

void SpriteSheets::Unload() {
    Reg().loaded.clear();
}

}  // namespace engine
