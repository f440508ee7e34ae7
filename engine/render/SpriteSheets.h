#pragma once
#include <functional>
#include <string>

#include "engine/render/Sprite.h"

namespace engine {

// The application's sprite sheets by name. A sheet is built on its first lookup, by the
// factory registered under its name (sheets are drawn by code), else by the fallback loader
// (files), and then kept for the whole run. A missing sheet or sprite writes a warning and
// yields nothing; it never stops the game.
class SpriteSheets {
public:
    using Factory = std::function<void(SpriteSheet&)>;
    // Fills the sheet and returns true when it knows the name.
    using Loader = std::function<bool(const std::string& sheetName, SpriteSheet&)>;

    static void Register(const std::string& sheetName, Factory factory);
    static void SetFallbackLoader(Loader loader);

    static const SpriteSheet* Load(const std::string& sheetName);
    static const Sprite* Find(const std::string& sheetName, const std::string& spriteName);
    static bool IsLoaded(const std::string& sheetName);

    // Drops the built sheets (not the factories): the next lookup builds again. Class-wide
    // state resets call it; nothing may still point at the old sprites.
    static void Unload();
};

}  // namespace engine
