#include "scenes/menu/Splash.h"

#include "engine/core/Engine.h"
#include "engine/render/Camera.h"
#include "engine/ui/Canvas.h"
#include "frontend/PresentationScreenBehaviour.h"
#include "frontend/SplashTitle.h"
#include "frontend/WaitingDots.h"
#include "online/seasons/SeasonNumberWait.h"
#include "scenes/art/Canvas.h"
#include "scenes/level/LevelKit.h"
#include "scenes/menu/MenuKit.h"

namespace tsubaro {

using namespace Velmora::Tsubaro;
using engine::GameObject;
using menu::MenuSprite;

void BuildSplash(engine::Engine& engine) {
    GameObject* cam = engine.CreateObject("Main Camera");
    cam->transform().SetLocalPosition({0, 0, -10});
    auto* camera = cam->AddComponent<engine::Camera>();
    camera->orthographicSize = 5;
    camera->backgroundColor = art::Hex(0x2c2a5a);

    GameObject* canvas = engine.CreateObject("Canvas");
    canvas->AddComponent<engine::Canvas>();
    GameObject* emblem = menu::Picture(canvas, "Emblem", {0.5f, 0.5f}, {0, 220}, {640, 640},
                                       MenuSprite("title_emblem"));
    menu::Picture(canvas, "Banner", {0.5f, 0.5f}, {0, -210}, {980, 220},
                  MenuSprite("title_banner"));
    GameObject* title = menu::Label(canvas, "Title", {0.5f, 0.5f}, {0, -205}, {960, 200}, "TSUBARO",
                                    150, art::Hex(0xf6ead2), true);
    menu::Label(canvas, "Tagline", {0.5f, 0.5f}, {0, -380}, {960, 80}, "one ninja, endless samurai",
                48, {1, 1, 1, 0.7f});
    GameObject* waiting = menu::Label(canvas, "WaitingDots", {0.5f, 0.5f}, {0, -520}, {300, 120},
                                      "", 96, {1, 1, 1, 0.8f}, true);
    auto* dots = waiting->AddComponent<WaitingDots>();
    dots->m_text = waiting->GetComponent<engine::Text>();
    waiting->SetActive(false);

    GameObject* splash = engine.CreateObject("Splash");
    auto* presentation = splash->AddComponent<PresentationScreenBehaviour>();
    auto* animation = splash->AddComponent<SplashTitle>();
    animation->m_emblem = emblem;
    animation->m_title = title->GetComponent<engine::Text>();
    // The menu may come in once the animation has been seen and the season is known (the
    // reply of the run's season manager or its failure, at most 3 s more), so that the menu's
    // season dialog compares against the service's answer.
    auto* season = splash->AddComponent<SeasonNumberWait>();
    season->m_seasonNumberManager = engine.FindObjectOfType<SeasonNumberManager>();
    animation->m_onFinished.Add(season, &SeasonNumberWait::Hold);
    season->m_onReady.Add(presentation, &PresentationScreenBehaviour::AllowSceneActivation);
    // While it holds for the season the splash shows that it waits, not that it hangs.
    season->m_onWaiting.Add(dots, &WaitingDots::Show);
    season->m_onReady.Add(dots, &WaitingDots::Hide);
}

}  // namespace tsubaro
