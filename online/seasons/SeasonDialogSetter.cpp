/*
 * Compares two season values and, when they differ, starts two independent requests: one may
 * replace the store address, the other opens the dialog once its picture is in. Either can finish
 * first, so the store button may act while m_appURL still holds the editor's address.
 */
#include "online/seasons/SeasonDialogSetter.h"

#include "engine/core/Debug.h"
#include "engine/core/GameObject.h"
#include "engine/device/PlatformName.h"
#include "engine/device/UrlOpener.h"
#include "engine/net/HttpAwait.h"
#include "online/StaticData.h"

namespace Velmora::Tsubaro {

std::string SeasonDialogSetter::PlatformWord(const std::string& platformName) {
    if (platformName == "Android") return "android";
    if (platformName == "iOS") return "iOS";
    return "";
}

// The values are read once here, so a season that arrives later opens no dialog.
void SeasonDialogSetter::Start() {
    if (!m_currentSeasonNumber || !m_thisSeasonNumber) return;
    const std::string& current = m_currentSeasonNumber->value;
    // The test is plain inequality, not newer or older: "4" against "5" announces season 5, and
    // "5" against "4" announces season 4.
    if (m_thisSeasonNumber->value == current || current == "none") return;
    if (m_infoText)
        m_infoText->SetText("Season " + current + " is out now! Select UPDATE to get it.");
    StartRoutine(FetchAppURL());
    StartRoutine(FetchTopImage());
}

engine::Routine SeasonDialogSetter::FetchAppURL() {
    // On other platforms the word is empty and the request still goes out, ending in "platform=".
    const std::string script = "get_app_url.php?platform=" + PlatformWord(engine::PlatformName());
    engine::HttpResult r = co_await engine::HttpGet(StaticData::URL_ROOT() + script);
    if (!r.answered()) {
        engine::Debug::Log("get_app_url.php: " + r.error);  // the editor's address stays
        co_return;
    }
    // A service that knows no address for this platform answers nothing: the editor's stays.
    if (r.text.empty()) {
        engine::Debug::Log("get_app_url.php: no address; the store button keeps " + m_appURL);
        co_return;
    }
    m_appURL = r.text;
}

engine::Routine SeasonDialogSetter::FetchTopImage() {
    engine::HttpResult r =
        co_await engine::HttpGetImage(StaticData::URL_ROOT() + "season_top_image.jpg");
    if (!r.answered() || !r.image) {
        // A reply that is no picture is an error too: the dialog stays hidden.
        engine::Debug::Log("season_top_image.jpg: " + (r.error.empty() ? "no image" : r.error));
        co_return;
    }
    // No wait separates these two lines, so the texture is set in the same step that shows the
    // dialog.
    if (m_seasonDialog) m_seasonDialog->SetActive(true);
    if (m_topImage) m_topImage->texture = r.image;
}

void SeasonDialogSetter::OpenURL() {
    engine::OpenURL(m_appURL);
}

}  // namespace Velmora::Tsubaro
