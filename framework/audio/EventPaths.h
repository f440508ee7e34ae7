#pragma once

// The audio event paths the scenes give the game's editor-set fields, and the two names the
// code itself holds. Every one is an event of assets/audio/tsubaro.audio.json and has an
// emitter under the audio manager.
namespace Velmora_Utils::AudioManagement::EventPaths {

inline constexpr const char* MainTrack = "event:/tbxost/tbxost_maintrack";
inline constexpr const char* TvStatic = "event:/tbxfx_screenqte/fx_tv_static";

// The soundtrack fields of the turn controller, the crazy-tap action, the menu and the audio
// switch: the one main track that runs from the menu into the duel.
inline constexpr const char* Soundtrack = MainTrack;
inline constexpr const char* Credits = "event:/tbxost/tbxost_credits";
inline constexpr const char* Rain = "event:/tbxamb/amb_rain";
inline constexpr const char* Confirm = "event:/tbxfx_ui/fx_confirm";
inline constexpr const char* Beep = "event:/tbxfx_screenqte/fx_beep";
inline constexpr const char* Step = "event:/tbxfx_char/fx_step";
inline constexpr const char* Heartbeat01 = "event:/tbxfx_ui/fx_heartbeat01";
inline constexpr const char* Heartbeat02 = "event:/tbxfx_ui/fx_heartbeat02";

// Fighter clips, by the clip names the fighters play.
inline constexpr const char* SamuraiSlashHit = "event:/tbxfx_samurai/fx_slash_hit";
inline constexpr const char* SamuraiBlock = "event:/tbxfx_samurai/fx_block";
inline constexpr const char* SamuraiDeath = "event:/tbxfx_samurai/fx_death";
inline constexpr const char* NinjaSweep = "event:/tbxfx_ninja/fx_sweep";
inline constexpr const char* NinjaBlockedHit = "event:/tbxfx_ninja/fx_blocked_hit";
inline constexpr const char* NinjaMultifist = "event:/tbxfx_ninja/fx_multifist";
inline constexpr const char* NinjaHit = "event:/tbxfx_ninja/fx_hit";
inline constexpr const char* NinjaThunder = "event:/tbxfx_ninja/fx_thunder";
inline constexpr const char* NinjaHurt = "event:/tbxfx_ninja/fx_hurt";
inline constexpr const char* NinjaDeath = "event:/tbxfx_ninja/fx_death";

// The lives controller's last-heart field: a global parameter of the audio project.
inline constexpr const char* LastHeartParam = "last_heart";
// The crazy-tap progress sound: a source sound of the project and its mixer parameter.
inline constexpr const char* MultitapSource = "multitap_progress";

struct Clip {
    const char* name;
    const char* path;
};
inline constexpr Clip SamuraiClips[] = {
    {"slash_hit", SamuraiSlashHit}, {"block", SamuraiBlock}, {"death", SamuraiDeath}};
inline constexpr Clip NinjaClips[] = {
    {"sweep", NinjaSweep}, {"blocked_hit", NinjaBlockedHit}, {"multifist", NinjaMultifist},
    {"hit", NinjaHit},     {"thunder", NinjaThunder},        {"hurt", NinjaHurt},
    {"death", NinjaDeath}};

}  // namespace Velmora_Utils::AudioManagement::EventPaths
