/*
 * Defines four registration functions with empty bodies; calling them registers nothing.
 */
namespace Velmora::Tsubaro::art {
void RegisterEffectSheet() {}
void RegisterScenerySheet() {}
void RegisterInterfaceSheet() {}
void RegisterScreenSheet() {}
}
