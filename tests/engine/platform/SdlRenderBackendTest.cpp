/*
 * Draws small scenes through the SDL backend into a picture in memory and reads single pixels back
 * to see what landed where. The fixture sets up the camera, the backend and a flat one-unit
 * sprite; a test adds its objects, calls Draw to run a frame and push it out to the surface, then
 * asks for colours by window pixel. A blue background and black bars tell an uncovered spot of the
 * picture from one outside it. Tests that draw or measure text need the system's fonts and fail
 * without them.
 */
#include <SDL.h>
#include <gtest/gtest.h>

#include <string>

#include "TestWorld.h"
#include "engine/render/Camera.h"
#include "engine/render/Renderer.h"
#include "engine/render/SdlRenderBackend.h"
#include "engine/render/SpriteMask.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/render/TrailRenderer.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"

using namespace engine;

namespace {

// A 400 x 320 offscreen picture drawn by SDL's software renderer: the portrait viewport is
// 180 x 320 at x = 110, 32 pixels per world unit, the world origin at (200, 160).
struct SdlDrawTest : TestWorld {
    static constexpr int kW = 400, kH = 320;
    SdlDrawTest() {
        surface = SDL_CreateRGBSurfaceWithFormat(0, kW, kH, 32, SDL_PIXELFORMAT_RGBA32);
        renderer = SDL_CreateSoftwareRenderer(surface);
        camera = Make("Main Camera")->AddComponent<Camera>();
        // The height is the limit: 320 * 9 / 16 = 180 pixels wide, which leaves (400 - 180) / 2 =
        // 110 for the bar on each side.
        camera->FitScreen(kW, kH, 9.0f / 16.0f);
        camera->backgroundColor = {0, 0, 1, 1};
        backend = &Renderer::Of(*eng).UseBackend<SdlRenderBackend>(renderer);
        // This address is kept while tests add more sprites to the sheet, so the sheet must not
        // move the ones it already holds.
        square = &sheet.AddFlat("square", {1, 1});
    }
    // The order matters: the engine goes first, as its backend works with this renderer, then the
    // renderer, which draws into the surface, and the surface last.
    ~SdlDrawTest() override {
        eng.reset();
        SDL_DestroyRenderer(renderer);
        SDL_FreeSurface(surface);
    }
    // The colour tints the sprite: white leaves a texture's own colours as they are, while the
    // default red suits the flat sprites. The component is returned so that a test can set its
    // order, mask or flip before the first Draw.
    SpriteRenderer* MakeSprite(const std::string& name, const Sprite* sprite, Vec3 at,
                               Color c = Color::red()) {
        auto* r = Make(name)->AddComponent<SpriteRenderer>();
        r->transform().SetLocalPosition(at);
        r->sprite = sprite;
        r->color = c;
        return r;
    }
    // SDL may queue draw commands, so without the flush the surface could still hold the picture
    // from before this frame.
    void Draw() {
        Frames(1);
        SDL_RenderFlush(renderer);
    }
    SDL_Color Pixel(int x, int y) const {
        SDL_Color c{};
        // Rows lie pitch bytes apart, which can be more than 4 * kW, so the step down is made in
        // bytes before the row is read as 32-bit pixels. Nothing checks the range: x must stay in
        // 0..399 and y in 0..319.
        const auto* row = static_cast<const Uint8*>(surface->pixels) + y * surface->pitch;
        SDL_GetRGBA(reinterpret_cast<const Uint32*>(row)[x], surface->format, &c.r, &c.g, &c.b,
                    &c.a);
        return c;
    }
    // The pixel's colour as a name: red, blue, black, green or other.
    std::string Name(int x, int y) const {
        SDL_Color c = Pixel(x, y);
        // The gap between 60 and 200 lets slight rounding pass but not a blend: an edge half red
        // and half blue, about (128, 0, 128), is "other", and so is white.
        auto high = [](Uint8 v) { return v > 200; };
        auto low = [](Uint8 v) { return v < 60; };
        if (high(c.r) && low(c.g) && low(c.b)) return "red";
        if (low(c.r) && low(c.g) && high(c.b)) return "blue";
        if (low(c.r) && high(c.g) && low(c.b)) return "green";
        if (low(c.r) && low(c.g) && low(c.b)) return "black";
        return "other";
    }

    SDL_Surface* surface = nullptr;
    SDL_Renderer* renderer = nullptr;
    Camera* camera = nullptr;
    SdlRenderBackend* backend = nullptr;
    // Members are destroyed after the destructor's body, so these sprites outlive the engine whose
    // components point at them.
    SpriteSheet sheet{"sdl draw"};
    const Sprite* square = nullptr;
};

// One probe in window pixels, with y counted downwards. The colour must be spelled as Name returns
// it.
struct PixelCase {
    int x, y;
    const char* colour;
};

}  // namespace

TEST_F(SdlDrawTest, RedSpriteLandsOnItsPixelsInsideTheLetterbox) {
    MakeSprite("red", square, {1, 1, 0});  // covers x 216..248, y 112..144
    Draw();
    // The red probes sit in the middle and on the outermost pixels of two corners, the nearest
    // blue ones three pixels or so beyond each edge. The bars cover x below 110 and from 290 on,
    // so 108 and 292 test them close to the picture.
    const PixelCase cases[] = {
        {232, 128, "red"},  {217, 113, "red"},   {247, 143, "red"},  {213, 128, "blue"},
        {251, 128, "blue"}, {232, 109, "blue"},  {232, 147, "blue"}, {200, 300, "blue"},
        {50, 160, "black"}, {350, 160, "black"}, {108, 5, "black"},  {292, 315, "black"},
    };
    for (const PixelCase& c : cases)
        EXPECT_EQ(Name(c.x, c.y), c.colour) << "at " << c.x << ", " << c.y;
}

TEST_F(SdlDrawTest, TexturedSpritesTurnCounterClockwiseAndFlipAboutTheirPivot) {
    // Red on the left half, green on the right: which side ends where shows turn and flip.
    auto halves = Texture::Generate(
        32, 32, [](int x, int) { return x < 16 ? Color::red() : Color::green(); });
    // At 32 texels to a unit, one texel fills one screen pixel: the sprite spans x 184..216 and
    // its halves meet at 200, so 192 and 208 are the middles of the halves.
    const Sprite* two = &sheet.Add("halves", halves, 32);
    struct Case {
        const char* name;
        float degrees;
        bool flipX;
        PixelCase a, b;  // around the centre (200, 160)
    } cases[] = {
        {"upright", 0, false, {192, 160, "red"}, {208, 160, "green"}},
        {"flipped", 0, true, {192, 160, "green"}, {208, 160, "red"}},
        {"quarter turn", 90, false, {200, 168, "red"}, {200, 152, "green"}},
        {"half turn", 180, false, {192, 160, "green"}, {208, 160, "red"}},
    };
    SpriteRenderer* r = MakeSprite("halves", two, {0, 0, 0}, Color::white());
    for (const Case& c : cases) {
        // A quarter turn takes the middle of the red half from (-0.25, 0) to (0, -0.25), which is
        // y = 160 + 8 = 168 on the screen. A clockwise turn would put red at 152 instead.
        r->transform().SetLocalEulerAngles({0, 0, c.degrees});
        r->flipX = c.flipX;
        Draw();
        EXPECT_EQ(Name(c.a.x, c.a.y), c.a.colour) << c.name;
        EXPECT_EQ(Name(c.b.x, c.b.y), c.b.colour) << c.name;
    }
}

TEST_F(SdlDrawTest, LazyArtKeepsOneCopyOnceUploadedAndPaintsAgainIfAskedForIt) {
    int paints = 0;
    auto art = Texture::Lazy(32, 32, [&paints](Texture& t) {
        // Counting the runs tells a picture drawn from the uploaded copy from one that had to be
        // painted anew.
        ++paints;
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 16; ++x) t.SetPixel(x, y, Color::red());
    });
    const Sprite* half = &sheet.Add("half", art, 32);
    // This area is the right half, which the painter leaves untouched. Placed at two units it
    // covers x 256..272, and the background must show through there.
    const Sprite* clear = &sheet.Add("clear", art, Rect{16, 0, 16, 32}, 32, {0.5f, 0.5f});
    MakeSprite("half", half, {0, 0, 0}, Color::white());
    Draw();
    EXPECT_EQ(paints, 1);
    EXPECT_FALSE(art->painted());  // SDL holds the pixels now
    EXPECT_EQ(Name(192, 160), "red");
    // A new area of the same art is found clear without painting it again.
    MakeSprite("clear", clear, {2, 0, 0}, Color::white());
    Draw();
    EXPECT_EQ(paints, 1);
    EXPECT_EQ(Name(192, 160), "red");
    EXPECT_EQ(Name(264, 160), "blue");
    EXPECT_EQ(art->GetPixel(0, 0).r, 1.0f);  // read back: painted again
    EXPECT_EQ(paints, 2);
}

TEST_F(SdlDrawTest, TintAndSortingOrderDecideWhatShows) {
    MakeSprite("below", square, {0, 0, 0}, {0, 1, 0, 1})->sortingOrder = 1;
    MakeSprite("above", square, {0.25f, 0, 0}, {1, 1, 1, 1})->sortingOrder = 2;
    // Made last but sorted lowest: if the order of creation decided, x = 188 would be red, since
    // this sprite covers 176..208.
    MakeSprite("hidden under", square, {-0.25f, 0, 0}, Color::red())->sortingOrder = 0;
    Draw();
    EXPECT_EQ(Name(188, 160), "green");  // only below and the red under it
    // At x = 212 the white sprite (192..224) lies over the green one (184..216). Green is high in
    // both, so it is red and blue that prove which one is on top.
    SDL_Color top = Pixel(212, 160);
    EXPECT_GT(top.r, 240);
    EXPECT_GT(top.g, 240);
    EXPECT_GT(top.b, 240);
}

TEST_F(SdlDrawTest, MaskedSpritesShowOnlyWhereTheMasksAllow) {
    ASSERT_FALSE(backend->exactMasks());  // the software renderer clips to the masks' box
    auto* inside = MakeSprite("inside", &sheet.AddFlat("big", {2, 2}), {0, 0, 0});
    inside->maskInteraction = MaskInteraction::VisibleInsideMask;
    Draw();
    EXPECT_EQ(Name(200, 160), "blue") << "no mask: nothing is inside one";

    auto* mask = Make("mask")->AddComponent<SpriteMask>();
    mask->sprite = square;
    mask->transform().SetLocalPosition({0.5f, 0, 0});  // x 200..232
    Draw();
    // The sprite covers x 168..232 and y 128..192, the mask only y 144..176 of its right half.
    // Both blue probes are therefore inside the sprite and hidden by the mask alone.
    const PixelCase cases[] = {
        {216, 160, "red"}, {204, 150, "red"}, {190, 160, "blue"}, {216, 185, "blue"}};
    for (const PixelCase& c : cases)
        EXPECT_EQ(Name(c.x, c.y), c.colour) << "at " << c.x << ", " << c.y;
}

TEST_F(SdlDrawTest, NothingIsDrawnOverTheLetterboxBars) {
    // World sprites far larger than the picture, flat and textured, a trail across the whole
    // window and a UI image: the bars beside the 9:16 picture stay the bar colour.
    MakeSprite("flat", &sheet.AddFlat("huge", {40, 40}), {0, 0, 0});
    auto stripes =
        Texture::Generate(8, 8, [](int x, int) { return x < 4 ? Color::red() : Color::green(); });
    // Half a texel to a unit makes the 8 texels 16 units, or 512 pixels, wide. Centred at x = 296
    // it starts at 40 and runs off the right of the window, so it would cover both bars if it were
    // not clipped.
    MakeSprite("textured", &sheet.Add("stripes", stripes, 0.5f), {3, 0, 0}, Color::white());
    auto* o = Make("blade");
    auto* trail = o->AddComponent<TrailRenderer>();
    trail->time = 10;
    trail->width = 2;
    // Eight units either way are x = -56 and 456, beyond both sides of the window. The Draw at
    // each stop gives the trail a frame in which to take up that point.
    for (float x : {-8.0f, 8.0f}) {
        o->transform().SetLocalPosition({x, 1, 0});
        Draw();
    }
    auto* canvas = Make("Canvas");
    canvas->AddComponent<Canvas>();
    auto* image = Make("panel", canvas)->AddComponent<Image>();
    // At 6 canvas units a pixel, 4000 units are about 667 pixels, wider than the whole window.
    image->rect().SetSizeDelta({4000, 300});
    for (int frame = 0; frame < 3; ++frame) {  // the second and third come from the backdrop
        Draw();
        int outside = 0, inside = 0;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                SDL_Color c = Pixel(x, y);
                // Exact black rather than Name's looser one, so that even a faint blend over a bar
                // is counted.
                const bool bar = c.r == 0 && c.g == 0 && c.b == 0;
                if (x < 110 || x >= 290)
                    outside += bar ? 0 : 1;
                else
                    inside += bar ? 0 : 1;
            }
        EXPECT_EQ(outside, 0) << "frame " << frame << ": pixels drawn over the bars";
        EXPECT_EQ(inside, 180 * kH) << "frame " << frame << ": the picture is covered";
    }
}

// The backdrop is the run of sprites, from the bottom up, that look as they did the frame before;
// backdropDraws says how many of the last frame's draws came from its kept copy. A sprite that
// changes thus needs one more still frame before it can be part of the copy.
TEST_F(SdlDrawTest, TheStillBackdropIsCopiedUntilOneOfItsSpritesChanges) {
    SpriteRenderer* back = MakeSprite("back", square, {-1, 0, 0}, Color::green());
    back->sortingOrder = -10;
    SpriteRenderer* front = MakeSprite("front", square, {1, 0, 0});
    Draw();
    EXPECT_EQ(backend->backdropDraws(), 0) << "a first frame has nothing to compare with";
    Draw();
    EXPECT_EQ(backend->backdropDraws(), 2) << "both sprites are still";
    EXPECT_EQ(Name(168, 160), "green");
    EXPECT_EQ(Name(232, 160), "red");

    front->transform().SetLocalPosition({2, 0, 0});  // the front moves: only the back is kept
    Draw();
    EXPECT_EQ(backend->backdropDraws(), 1);
    EXPECT_EQ(Name(232, 160), "blue") << "nothing stale of the old place";
    EXPECT_EQ(Name(264, 160), "red");

    // The front sprite has been still since the last frame, yet the count drops to 0: the run
    // starts at the bottom, and with its first sprite changed there is nothing to keep.
    back->color = Color::red();  // a change in the backdrop itself redraws it
    Draw();
    EXPECT_EQ(backend->backdropDraws(), 0) << "changed: drawn one by one this frame";
    EXPECT_EQ(Name(168, 160), "red");
    Draw();
    EXPECT_EQ(backend->backdropDraws(), 2) << "still again: kept anew";
    EXPECT_EQ(Name(168, 160), "red");

    // The picture is now 300 pixels high, so y = 310, blue in the frames before, falls outside it.
    // A copy kept from the old letterbox would leave it blue.
    camera->FitScreen(kW, kH - 20, 9.0f / 16.0f);  // a new letterbox starts again
    Draw();
    EXPECT_EQ(Name(200, 310), "black");
}

TEST_F(SdlDrawTest, AFlatSpriteInsideOneMaskTakesTheMasksOwnShape) {
    // A disc as the mask: the glow fills the disc, not the box around it.
    auto disc = Texture::Generate(32, 32, [](int x, int y) {
        // 15.5 is the middle of the texels 0..31, so the disc is even on all sides and stays just
        // clear of the texture's edges.
        float dx = x - 15.5f, dy = y - 15.5f;
        return dx * dx + dy * dy < 15 * 15 ? Color::white() : Color::clear();
    });
    auto* mask = Make("mask")->AddComponent<SpriteMask>();
    mask->sprite = &sheet.Add("disc", disc, 16);  // 2 units: x 168..232, y 128..192
    auto* glow = MakeSprite("glow", &sheet.AddFlat("glow", {4, 1}), {0, 0.5f, 0});  // y 128..160
    glow->maskInteraction = MaskInteraction::VisibleInsideMask;
    Draw();
    // Each texel is two screen pixels, so the disc has a radius of 30 around (200, 160). The probe
    // at (200, 134) is 26 away and inside; (171, 131) is about 41 away, in a corner of the box
    // that the disc does not reach.
    const PixelCase cases[] = {
        {200, 150, "red"},   // inside the disc and the glow
        {200, 134, "red"},   // near the disc's top
        {171, 131, "blue"},  // inside both boxes, outside the disc
        {200, 175, "blue"},  // inside the disc, below the glow
        {150, 150, "blue"},  // inside the glow, beyond the disc
    };
    for (const PixelCase& c : cases)
        EXPECT_EQ(Name(c.x, c.y), c.colour) << "at " << c.x << ", " << c.y;
}

TEST_F(SdlDrawTest, TextTooSmallToReadIsNotDrawn) {
    // GTEST_FAIL leaves the test at once, so a machine without the fonts shows a failure instead
    // of passing with no text checked.
    if (!backend->hasFonts())
        GTEST_FAIL() << "DejaVu Sans is not installed (fonts-dejavu-core, in scripts/packages.txt)";
    auto* canvas = Make("Canvas");
    canvas->AddComponent<Canvas>();
    auto* text = Make("label", canvas)->AddComponent<Text>();
    text->rect().SetSizeDelta({1000, 400});
    text->wrap = false;
    text->color = Color::red();
    // Full blocks are solid glyphs, so they give plain red pixels even at small sizes, where thin
    // letters would blend into the background and count as "other".
    text->SetText("\u2588\u2588\u2588");
    auto redPixels = [&] {
        int n = 0;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) n += Name(x, y) == "red";
        return n;
    };
    // The canvas is 1080 units across 180 pixels: 6 units a pixel.
    text->fontSize = 6.0f * (SdlRenderBackend::kMinTextPixels + 1);
    Draw();
    EXPECT_GT(redPixels(), 0);
    // One pixel under the limit. The draw before showed that the same text does give red pixels
    // when it is large enough, so a count of 0 means it was left out.
    text->fontSize = 6.0f * (SdlRenderBackend::kMinTextPixels - 1);
    Draw();
    EXPECT_EQ(redPixels(), 0);
}

TEST_F(SdlDrawTest, AGrowingTextOpensAFewFacesAndSettlesOnItsOwnPixels) {
    if (!backend->hasFonts())
        GTEST_FAIL() << "DejaVu Sans is not installed (fonts-dejavu-core, in scripts/packages.txt)";
    auto* canvas = Make("Canvas");
    canvas->AddComponent<Canvas>();
    auto* text = Make("popup", canvas)->AddComponent<Text>();
    text->rect().SetSizeDelta({1000, 400});
    text->wrap = false;
    text->color = Color::red();
    text->SetText("+14 !");
    // A copy of the whole surface, since the next Draw writes over the same memory.
    auto picture = [&] {
        const auto* p = static_cast<const Uint8*>(surface->pixels);
        return std::string(p, p + surface->pitch * kH);
    };
    // One whole pixel more each frame, from 20 to 60 (6 units a pixel), as a popup grows.
    for (int px = 20; px <= 60; ++px) {
        text->fontSize = 6.0f * px;
        Draw();
    }
    // The first frame's size, then the coarse scale's steps from 21 up to 65.
    EXPECT_LE(backend->openFaces(), 7);
    EXPECT_LE(backend->cachedTexts(), 7);
    // The size now stays at 60 pixels. Once these frames have passed, the text no longer counts as
    // changing and is drawn at its own size, not scaled from a larger one.
    Frames(SdlRenderBackend::kTextSettleFrames);
    Draw();
    const std::string settled = picture();
    // A backend that never saw it change draws it at 60 pixels at once.
    backend = &Renderer::Of(*eng).UseBackend<SdlRenderBackend>(renderer);
    Draw();
    // Comparing inside EXPECT_TRUE keeps a failure to its message; EXPECT_EQ would print both
    // pictures, at least 400 * 320 * 4 = 512,000 bytes each.
    EXPECT_TRUE(picture() == settled) << "the settled text differs from a still one";
    // Two empty pictures would be equal too, so the red pixels are counted to show that there was
    // text to compare.
    int red = 0;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) red += Name(x, y) == "red";
    EXPECT_GT(red, 100);
}

// A changing text is drawn from a size no smaller than its own, so it is scaled down and not up,
// until the cap of 512. For 20 pixels the bounds are 20 and 26, for 60 they are 60 and 76, and
// from 512 on both are 512.
TEST(SdlRenderBackendText, AChangingTextIsDrawnFromAtMostAQuarterLargerSize) {
    for (int px = SdlRenderBackend::kMinTextPixels; px <= 600; ++px) {
        const int drawn = SdlRenderBackend::ChangingTextPixels(px);
        EXPECT_GE(drawn, std::min(px, 512)) << px;
        EXPECT_LE(drawn, std::min(512, px * 5 / 4 + 1)) << px;
    }
}

TEST_F(SdlDrawTest, TrailsDrawAStripFromTailToHead) {
    auto* o = Make("blade");
    auto* trail = o->AddComponent<TrailRenderer>();
    trail->time = 10;
    trail->width = 0.5f;
    trail->headColor = Color::red();
    // With both ends the same red, a probe anywhere along the strip expects the same colour,
    // whatever the blend between tail and head.
    trail->tailColor = Color::red();
    for (float x : {-1.0f, 0.0f, 1.0f}) {
        o->transform().SetLocalPosition({x, 0, 0});
        Draw();
    }
    // The path runs from x = 168 to 232, and a width of 0.5 units is 16 pixels, so the strip
    // covers y 152..168: 164 is inside it and 175 outside.
    EXPECT_EQ(Name(184, 160), "red");
    EXPECT_EQ(Name(216, 164), "red");
    EXPECT_EQ(Name(200, 175), "blue");  // beyond half the width
}

TEST_F(SdlDrawTest, RichTextRunsRenderInTheirColours) {
    if (!backend->hasFonts())
        GTEST_FAIL() << "DejaVu Sans is not installed (fonts-dejavu-core, in scripts/packages.txt)";
    auto* canvas = Make("Canvas");
    canvas->AddComponent<Canvas>();
    auto* text = Make("label", canvas)->AddComponent<Text>();
    text->rect().SetSizeDelta({1000, 400});
    text->fontSize = 300;
    text->wrap = false;
    text->SetText("<color=red>\u2588\u2588</color><color=#00ff00>\u2588\u2588</color>");
    Draw();
    // These start values are ones no pixel can give: a maximum still at -1 means the colour was
    // not found, and the ASSERTs stop there before the ranges are compared.
    int redMin = kW, redMax = -1, greenMin = kW, greenMax = -1;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            std::string n = Name(x, y);
            if (n == "red") redMin = std::min(redMin, x), redMax = std::max(redMax, x);
            if (n == "green") greenMin = std::min(greenMin, x), greenMax = std::max(greenMax, x);
        }
    ASSERT_GE(redMax, 0) << "no red run";
    ASSERT_GE(greenMax, 0) << "no green run";
    EXPECT_LT(redMax, greenMin) << "red comes first, apart from green";
    EXPECT_GT(redMax - redMin, 20) << "two blocks wide";
    EXPECT_GT(greenMax - greenMin, 20);
}

TEST_F(SdlDrawTest, TextMeasuresGrowInProportionToTheSize) {
    if (!backend->hasFonts())
        GTEST_FAIL() << "DejaVu Sans is not installed (fonts-dejavu-core, in scripts/packages.txt)";
    struct Case {
        const char* text;
        bool bold, italic;
    } cases[] = {{"Samurai", false, false}, {"Samurai", true, false}, {"1. Kai", false, true}};
    for (const Case& c : cases) {
        // The same text at 40 and at 80 must measure exactly twice as much, to within 0.001, so
        // widths rounded to whole pixels at each size would not pass.
        Vec2 small = backend->MeasureText(c.text, 40, c.bold, c.italic);
        Vec2 big = backend->MeasureText(c.text, 80, c.bold, c.italic);
        EXPECT_GT(small.x, 40) << c.text;
        EXPECT_NEAR(big.x, 2 * small.x, 1e-3) << c.text;
        EXPECT_NEAR(big.y, 2 * small.y, 1e-3) << c.text;
        // An empty text still has the height of one line.
        EXPECT_NEAR(backend->MeasureText("", 40, c.bold, c.italic).y, small.y, 1e-3);
    }
    EXPECT_GT(backend->MeasureText("Samurai", 40, true, false).x,
              backend->MeasureText("Samurai", 40, false, false).x);
}

TEST(FontFiles, TheDejaVuFacesAreFoundWhereTheSystemKeepsThem) {
    FontFiles f = FontFiles::Find();
    if (!f.found())
        GTEST_FAIL() << "DejaVu Sans is not installed (fonts-dejavu-core, in scripts/packages.txt)";
    // Only the file names are looked for, since the folder in front of them depends on the system.
    EXPECT_NE(f.regular.find("DejaVuSans.ttf"), std::string::npos);
    EXPECT_NE(f.bold.find("DejaVuSans-Bold.ttf"), std::string::npos);
}
