/*
 * Hands made-up SDL events to a WindowInput and checks what the engine makes of them: touches,
 * keys, clicks, scrolling and quitting. Events go in through Send. Touches and keys are read from
 * the input service after a frame has run, while clicks, scrolling and a request to quit already
 * show when Send returns. Positions pass from window points to renderer pixels and on through the
 * camera's letterboxed viewport, and presses that begin on the bars must not reach the game.
 */
#include <SDL.h>
#include <gtest/gtest.h>

#include "TestWorld.h"
#include "engine/input/InputService.h"
#include "engine/platform/WindowInput.h"
#include "engine/render/Camera.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/ScrollContent.h"
#include "engine/ui/Text.h"
#include "engine/ui/UI.h"
#include "engine/ui/UIRect.h"

using namespace engine;

namespace {

// SDL_Event is a union, so the position has to go into the member that belongs to the type. Any
// type other than motion is filled in as the left button.
SDL_Event Mouse(Uint32 type, int x, int y) {
    SDL_Event e{};
    e.type = type;
    if (type == SDL_MOUSEMOTION) {
        e.motion.x = x;
        e.motion.y = y;
    } else {
        e.button.button = SDL_BUTTON_LEFT;
        e.button.x = x;
        e.button.y = y;
    }
    return e;
}
// SDL gives fingers as fractions of the window, not in points: in this 1000 x 960 window (0.5,
// 0.5) is (500, 480). The id ties a finger's later events to its press.
SDL_Event Finger(Uint32 type, SDL_FingerID id, float x, float y) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.fingerId = id;
    e.tfinger.x = x;
    e.tfinger.y = y;
    return e;
}
// Only the key code is set; the modifiers and the repeat flag stay zero, so it is a plain first
// press.
SDL_Event Key(Uint32 type, SDL_Keycode key) {
    SDL_Event e{};
    e.type = type;
    e.key.keysym.sym = key;
    return e;
}

// Counts quit calls in a variable of the test, which can be read whatever has become of the
// component. The pointer must be set before the engine quits, as the call writes through it.
struct Quitter : Component {
    int* quits = nullptr;
    void OnApplicationQuit() override { ++*quits; }
};

// A 1000 x 960 window letterboxed to a 540 x 960 viewport at x = 230; the camera shows
// 10 units of height, so 96 pixels per unit around the origin at (500, 480).
struct WindowInputTest : TestWorld {
    WindowInputTest() {
        camera = Make("Main Camera")->AddComponent<Camera>();
        // 960 * 9 / 16 = 540 pixels wide, with (1000 - 540) / 2 = 230 left for each bar.
        FitScreen(*eng, {1000, 960});
        window = std::make_unique<WindowInput>(*eng);
        // Window points and renderer pixels are equal here, so the positions in most tests need no
        // scaling.
        window->SetScreen({1000, 960}, {1000, 960});
        input = &eng->GetService<InputService>();
    }
    // The WindowInput was built on the engine and has to go before it.
    ~WindowInputTest() override {
        window.reset();
        eng.reset();
    }
    void Send(const SDL_Event& e) { window->Handle(e); }

    Camera* camera = nullptr;
    std::unique_ptr<WindowInput> window;
    InputService* input = nullptr;
};

}  // namespace

TEST_F(WindowInputTest, PressesOnTheBarsAreIgnoredAndInsideOnesMapToTheWorld) {
    // With 96 pixels to a unit, the left edge is (230 - 500) / 96 = -2.8125 across and (480 - 0) /
    // 96 = 5 up. The finger inside is at pixel (596, 384), which is 96 right of the origin and 96
    // above it: (1, 1).
    struct Case {
        const char* name;
        SDL_Event down;
        bool seen;
        Vec3 world;
    } cases[] = {
        {"left bar", Mouse(SDL_MOUSEBUTTONDOWN, 100, 480), false, {}},
        {"right bar", Mouse(SDL_MOUSEBUTTONDOWN, 800, 100), false, {}},
        {"centre", Mouse(SDL_MOUSEBUTTONDOWN, 500, 480), true, {0, 0, 0}},
        {"left edge", Mouse(SDL_MOUSEBUTTONDOWN, 230, 0), true, {-2.8125f, 5, 0}},
        {"finger on a bar", Finger(SDL_FINGERDOWN, 7, 0.1f, 0.5f), false, {}},
        {"finger inside", Finger(SDL_FINGERDOWN, 7, 0.596f, 0.4f), true, {1, 1, 0}},
    };
    for (const Case& c : cases) {
        Send(c.down);
        Frames(1);
        ASSERT_EQ(input->touchCount(), c.seen ? 1 : 0) << c.name;
        if (c.seen) {
            Touch t = input->GetTouch(0);
            EXPECT_EQ(t.phase, TouchPhase::Began) << c.name;
            Vec3 w = camera->ScreenToWorldPoint({t.position.x, t.position.y, 0});
            EXPECT_NEAR(w.x, c.world.x, 0.01f) << c.name;
            EXPECT_NEAR(w.y, c.world.y, 0.01f) << c.name;
        }
        // The release takes its position from the same union member that the press filled in.
        if (c.down.type == SDL_FINGERDOWN)
            Send(Finger(SDL_FINGERUP, 7, c.down.tfinger.x, c.down.tfinger.y));
        else
            Send(Mouse(SDL_MOUSEBUTTONUP, c.down.button.x, c.down.button.y));
        // An ended touch can still be listed for one frame, so a second one is run to give the
        // next case a clean start.
        Frames(2);
        EXPECT_EQ(input->touchCount(), 0) << c.name;
    }
}

// Where a press begins decides for all of it: x = 100 is on the left bar, which ends at 230, so
// neither the slide to the centre nor the release there may make a touch.
TEST_F(WindowInputTest, APressFromTheBarsStaysIgnoredWhenItSlidesInside) {
    Send(Mouse(SDL_MOUSEBUTTONDOWN, 100, 480));
    Send(Mouse(SDL_MOUSEMOTION, 500, 480));
    Frames(1);
    EXPECT_EQ(input->touchCount(), 0);
    Send(Mouse(SDL_MOUSEBUTTONUP, 500, 480));
    Frames(1);
    EXPECT_EQ(input->touchCount(), 0);
}

TEST_F(WindowInputTest, WindowPointsAreScaledToRendererPixels) {
    // Each point is two pixels. The press at x = 150 becomes 300, inside the picture, while an
    // unscaled 150 would be on the left bar and be ignored.
    window->SetScreen({500, 480}, {1000, 960});  // a high-density screen
    Send(Mouse(SDL_MOUSEBUTTONDOWN, 150, 240));  // 300: inside
    Frames(1);
    ASSERT_EQ(input->touchCount(), 1);
    EXPECT_EQ(input->GetTouch(0).position, (Vec2{300, 480}));
    Send(Mouse(SDL_MOUSEMOTION, 250, 120));
    Frames(1);
    EXPECT_EQ(input->GetTouch(0).position, (Vec2{500, 240}));
}

TEST_F(WindowInputTest, TheFirstPressIsTheUIPointerAndClicksButtons) {
    auto* canvas = Make("Canvas");
    canvas->AddComponent<Canvas>();
    auto* button = Make("button", canvas);
    // The canvas is 1080 units across 540 pixels, two units a pixel, so the button is 200 x 100
    // pixels around the centre.
    button->AddComponent<Image>()->rect().SetSizeDelta({400, 200});  // x 400..600, y 430..530
    int clicks = 0;
    button->AddComponent<Button>()->onClick.Add([&] { ++clicks; });
    Frames(1);

    Send(Mouse(SDL_MOUSEBUTTONDOWN, 500, 480));
    Send(Mouse(SDL_MOUSEBUTTONUP, 500, 480));
    EXPECT_EQ(clicks, 1);
    // A second finger while the first is down does not press the UI.
    Send(Finger(SDL_FINGERDOWN, 1, 0.3f, 0.1f));
    // Finger 1 is down at (300, 96), in the picture but off the button, and it holds the pointer.
    // Finger 2 is right on the button, so only the rule of the first press keeps the count at 1.
    Send(Finger(SDL_FINGERDOWN, 2, 0.5f, 0.5f));
    Send(Finger(SDL_FINGERUP, 2, 0.5f, 0.5f));
    EXPECT_EQ(clicks, 1);
    // Once finger 1 is up the pointer is free, but finger 2 needs a new press to take it.
    Send(Finger(SDL_FINGERUP, 1, 0.3f, 0.1f));
    Send(Finger(SDL_FINGERDOWN, 2, 0.5f, 0.5f));
    Send(Finger(SDL_FINGERUP, 2, 0.5f, 0.5f));
    EXPECT_EQ(clicks, 2);
}

TEST_F(WindowInputTest, KeysGoInByNameAndEscapeQuitsUnlessTakenOver) {
    Send(Key(SDL_KEYDOWN, SDLK_SPACE));
    Send(Key(SDL_KEYDOWN, SDLK_a));
    Frames(1);
    EXPECT_TRUE(input->GetKeyDown("Space"));
    EXPECT_TRUE(input->GetKeyDown("A"));
    Send(Key(SDL_KEYUP, SDLK_SPACE));
    Frames(1);
    EXPECT_FALSE(input->GetKey("Space"));
    EXPECT_TRUE(input->GetKey("A"));
    EXPECT_FALSE(eng->quitRequested());

    int escapes = 0;
    // The hook takes the place of quitting only: Escape is still passed on as a key, as GetKeyDown
    // shows below.
    window->onEscape = [&](Engine&) { ++escapes; };
    Send(Key(SDL_KEYDOWN, SDLK_ESCAPE));
    Frames(1);
    EXPECT_TRUE(input->GetKeyDown("Escape"));
    EXPECT_EQ(escapes, 1);
    EXPECT_FALSE(eng->quitRequested());

    window = std::make_unique<WindowInput>(*eng);  // the default: Escape quits
    Send(Key(SDL_KEYDOWN, SDLK_ESCAPE));
    // No frame has run since the key, so the request is made while the event is being handled.
    EXPECT_TRUE(eng->quitRequested());
}

TEST_F(WindowInputTest, ClosingTheWindowQuitsAfterTellingEveryComponent) {
    int quits = 0;
    Make("listener")->AddComponent<Quitter>()->quits = &quits;
    SDL_Event close{};
    close.type = SDL_QUIT;
    Send(close);
    // One frame is enough to carry out the quit, and in it the listener is told exactly once.
    Frames(1);
    EXPECT_TRUE(eng->stopped());
    EXPECT_EQ(quits, 1);
}

// A finger lifted while another window has the focus may never send its release, and the touch
// would stay down. The canceled touch stays listed for a frame at its last position, so the game
// can see that it ended.
TEST_F(WindowInputTest, LosingFocusCancelsHeldFingers) {
    Send(Finger(SDL_FINGERDOWN, 3, 0.5f, 0.5f));
    Frames(1);
    SDL_Event lost{};
    lost.type = SDL_WINDOWEVENT;
    lost.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    Send(lost);
    Frames(1);
    ASSERT_EQ(input->touchCount(), 1);
    EXPECT_EQ(input->GetTouch(0).phase, TouchPhase::Canceled);
    EXPECT_EQ(input->GetTouch(0).position, (Vec2{500, 480}));
}

TEST_F(WindowInputTest, FittingFollowsTheWindowShape) {
    // The first window is too wide and gets bars at the sides. The second is too tall: 540 * 16 /
    // 9 = 960, which leaves (1200 - 960) / 2 = 120 above and below. The third is 9:16 already and
    // has no bars.
    struct Case {
        Vec2 window;
        Rect viewport;
    } cases[] = {
        {{1000, 960}, {230, 0, 540, 960}},
        {{540, 1200}, {0, 120, 540, 960}},
        {{900, 1600}, {0, 0, 900, 1600}},
    };
    for (const Case& c : cases) {
        FitScreen(*eng, c.window);
        const Rect& v = camera->viewport();
        EXPECT_NEAR(v.x, c.viewport.x, 0.01f);
        EXPECT_NEAR(v.y, c.viewport.y, 0.01f);
        EXPECT_NEAR(v.width, c.viewport.width, 0.01f);
        EXPECT_NEAR(v.height, c.viewport.height, 0.01f);
    }
}

TEST_F(WindowInputTest, TheMouseWheelScrollsTheScrollAreaUnderThePointer) {
    // A 400 x 400 viewport in the middle of the canvas holding 1,000 units of rows.
    auto* canvas = Make("Canvas");
    canvas->AddComponent<Canvas>();
    auto* viewport = Make("Viewport", canvas);
    viewport->AddComponent<Image>()->rect().SetSizeDelta({400, 400});  // x 300..700, y 280..680
    auto* rows = Make("Rows", viewport);
    UIRect* rowsBox = rows->AddComponent<UIRect>();
    // Anchor and pivot at the top centre hang the rows from the viewport's top edge. Of their 1000
    // units 400 fit, so about 600 are left to scroll.
    rowsBox->SetAnchor({0.5f, 1});
    rowsBox->SetPivot({0.5f, 1});
    rowsBox->SetSizeDelta({400, 1000});
    auto* scroll = viewport->AddComponent<ScrollContent>();
    scroll->content = rowsBox;
    Frames(1);
    ASSERT_GT(scroll->maxOffset(), 500.0f);
    auto wheel = [](int notches, int x, int y) {
        SDL_Event e{};
        e.type = SDL_MOUSEWHEEL;
        e.wheel.y = notches;  // positive: away from the user, towards the top
        e.wheel.preciseY = static_cast<float>(notches);
        e.wheel.mouseX = x;
        e.wheel.mouseY = y;
        return e;
    };
    // The cases share one scroll offset, so their order counts: scrolling up can only change
    // something after the first case has scrolled down.
    struct Case {
        const char* name;
        SDL_Event event;
        bool scrolls;
    } cases[] = {
        {"towards the user, over the rows", wheel(-2, 500, 480), true},
        {"away from the user, back to the top", wheel(2, 500, 480), true},
        {"over the canvas but off the rows", wheel(-2, 250, 480), false},
        {"on a letterbox bar", wheel(-2, 100, 480), false},
    };
    for (const Case& c : cases) {
        const float before = scroll->offset();
        Send(c.event);
        Frames(1);
        if (c.scrolls)
            EXPECT_NE(scroll->offset(), before) << c.name;
        else
            EXPECT_EQ(scroll->offset(), before) << c.name;
    }
    // The two notches up took back the two down, and the last two cases moved nothing.
    EXPECT_EQ(scroll->offset(), 0.0f);
    Send(wheel(-2, 500, 480));
    EXPECT_GT(scroll->offset(), 0.0f) << "towards the user shows the rows further down";
    // 500 notches are far more than the rows need, so the offset has to stop at its limit.
    for (int i = 0; i < 100; ++i) Send(wheel(-5, 500, 480));
    EXPECT_EQ(scroll->offset(), scroll->maxOffset()) << "never past the last row";
}

// A field with the keyboard keeps every key: the game behind it sees none, and Escape gives
// up the edit instead of reaching the game.
TEST_F(WindowInputTest, KeysStayInTheFieldThatHasThem) {
    GameObject* canvas = Make("Canvas");
    canvas->AddComponent<Canvas>();
    GameObject* o = Make("Field", canvas);
    auto* field = o->AddComponent<InputField>();
    field->textComponent = Make("Text", o)->AddComponent<Text>();
    field->SetTextWithoutNotify("Kai");
    int escapes = 0, cancels = 0;
    window->onEscape = [&](Engine&) { ++escapes; };
    field->onCancel.Add([&] { ++cancels; });
    Frames(1);
    UI::Of(*eng).Focus(field);

    // SDL sends typed text as an event of its own beside the key press. The field inserts the
    // space from this event and not from the key, or there would be two.
    SDL_Event space{};
    space.type = SDL_TEXTINPUT;
    std::snprintf(space.text.text, sizeof space.text.text, " ");
    // Home and Right put the caret after the K, and the space makes "K ai". End, Left and Delete
    // then remove the i, which leaves "K a".
    for (SDL_Keycode k : {SDLK_HOME, SDLK_RIGHT, SDLK_SPACE}) Send(Key(SDL_KEYDOWN, k));
    Send(space);
    Send(Key(SDL_KEYDOWN, SDLK_END));
    Send(Key(SDL_KEYDOWN, SDLK_LEFT));
    Send(Key(SDL_KEYDOWN, SDLK_DELETE));
    Frames(1);
    EXPECT_EQ(field->text(), "K a");
    EXPECT_FALSE(input->GetKeyDown("Space")) << "the space reached the game";
    EXPECT_FALSE(input->GetKeyDown("Home"));

    // The same key that would call the hook or quit here ends the edit: the field gives up the
    // focus, reports the cancel once and goes back to the text it had before.
    Send(Key(SDL_KEYDOWN, SDLK_ESCAPE));
    Frames(1);
    EXPECT_FALSE(input->GetKeyDown("Escape"));
    EXPECT_EQ(escapes, 0);
    EXPECT_FALSE(eng->quitRequested());
    EXPECT_EQ(cancels, 1);
    EXPECT_FALSE(field->isFocused());
    EXPECT_EQ(field->text(), "Kai") << "giving up puts the text back";

    // Left alone again, the keys are the game's.
    Send(Key(SDL_KEYDOWN, SDLK_ESCAPE));
    Frames(1);
    EXPECT_EQ(escapes, 1);
}
