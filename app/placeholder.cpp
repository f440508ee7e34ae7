// Keeps the scenes library non-empty until the first scene builder lands.
namespace tsubaro_app_placeholder {}
