#pragma once
#include <string>

#include "engine/core/Component.h"
#include "engine/routine/Routine.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "framework/variables/Variables.h"

namespace Velmora::Tsubaro {

// Tells the player, once when the menu starts, that the service's current season is out when
// it is not this build's, and offers the store page of the latest version. The dialog opens
// only once its top image has arrived; the store address is the editor's until the service
// names another.
class SeasonDialogSetter : public engine::Component {
public:
    using StringVariable = Velmora_Utils::Variables::StringVariable;

    engine::GameObject* m_seasonDialog = nullptr;
    engine::Image* m_topImage = nullptr;
    engine::Text* m_infoText = nullptr;
    StringVariable* m_currentSeasonNumber = nullptr;
    StringVariable* m_thisSeasonNumber = nullptr;
    std::string m_appURL;

    void Start() override;
    // The store button.
    void OpenURL();

    // The platform word of "get_app_url.php": "android", "iOS", or empty elsewhere.
    static std::string PlatformWord(const std::string& platformName);

private:
    engine::Routine FetchAppURL();
    engine::Routine FetchTopImage();
};

}  // namespace Velmora::Tsubaro
