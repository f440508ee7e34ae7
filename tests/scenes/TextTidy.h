#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FontMeasured.h"
#include "engine/core/Engine.h"
#include "engine/platform/WindowInput.h"
#include "engine/render/Renderer.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UIRect.h"

// The texts of a screen as a player sees them at one window size: every run drawn inside its
// own text's box, and no two texts over each other. Measured with the window's fonts.
class TextTidy {
public:
    struct Drawn {
        const engine::GameObject* text;
        std::string shown;
        engine::Rect box;      // the run as drawn
        engine::Rect visible;  // what its clip leaves of it
    };

    // The window at its size, the draws recorded; false when the fonts are missing.
    bool Attach(engine::Engine& eng, engine::Vec2 window) {
        if (!fonts.found()) return false;
        engine::FitScreen(eng, window);
        backend = &engine::Renderer::Of(eng).UseBackend<FontMeasured>();
        backend->fonts = fonts.fonts.get();
        backend->recording = true;
        return true;
    }
    static void Detach(engine::Engine* eng) {
        if (eng) engine::Renderer::Of(*eng).SetBackend(nullptr);
    }
    static const char* Missing() {
        return "DejaVu Sans is not installed (fonts-dejavu-core, in scripts/packages.txt)";
    }

    static bool Overlap(const engine::Rect& a, const engine::Rect& b) {
        const float e = 0.5f;  // touching boxes do not overlap
        return a.x + e < b.x + b.width && b.x + e < a.x + a.width && a.y + e < b.y + b.height &&
               b.y + e < a.y + a.height;
    }
    static bool Inside(const engine::Rect& r, const engine::Rect& in) {
        const float e = 0.5f;  // rounding of the window's pixels
        return r.x >= in.x - e && r.y >= in.y - e && r.x + r.width <= in.x + in.width + e &&
               r.y + r.height <= in.y + in.height + e;
    }
    static bool Under(const engine::GameObject* o, const engine::GameObject* root) {
        for (; o; o = o->parent())
            if (o == root) return true;
        return false;
    }

    // The box a text is laid out in, in window pixels.
    static engine::Rect BoxOf(const engine::GameObject& o) {
        const engine::Canvas* canvas = nullptr;
        for (const engine::GameObject* p = &o; p && !canvas; p = p->parent())
            canvas = p->GetComponent<engine::Canvas>();
        const auto* rect = const_cast<engine::GameObject&>(o).GetComponent<engine::UIRect>();
        return engine::MakeQuad(engine::ScreenFrame::Of(o.transform(), canvas->screenMap()),
                                rect->rect())
            .Bounds();
    }

    // The last frame's text runs under one object, the ones its clip hides left out.
    std::vector<Drawn> RunsUnder(engine::Engine& eng, const std::string& root) const {
        return RunsUnder(eng.Find(root));
    }
    std::vector<Drawn> RunsUnder(const engine::GameObject* r) const {
        std::vector<Drawn> out;
        if (!r) return out;
        using Call = engine::NullRenderBackend::Call;
        for (const Call* c : backend->CallsOf(engine::NullRenderBackend::Kind::Text)) {
            if (!Under(c->source, r)) continue;
            Drawn run{c->source, c->text, c->quad.Bounds(), c->quad.Bounds()};
            if (c->clip.clipped) {
                run.visible = engine::Intersect(run.box, c->clip.rect);
                if (run.visible.width <= 0.5f || run.visible.height <= 0.5f) continue;
            }
            out.push_back(run);
        }
        return out;
    }

    // Checks the last frame's runs under root.
    void Expect(engine::Engine& eng, const std::string& root, std::size_t atLeast) const {
        Expect(eng.Find(root), root, atLeast);
    }
    void Expect(const engine::GameObject* r, const std::string& root, std::size_t atLeast) const {
        std::vector<Drawn> runs = RunsUnder(r);
        EXPECT_GE(runs.size(), atLeast) << root << " shows fewer texts than expected";
        for (std::size_t i = 0; i < runs.size(); ++i) {
            const Drawn& a = runs[i];
            const engine::Rect box = BoxOf(*a.text);
            EXPECT_TRUE(Inside(a.box, box))
                << root << ": \"" << a.shown << "\" of " << a.text->name << " leaves its box ("
                << a.box.x << ", " << a.box.y << ", " << a.box.width << " x " << a.box.height
                << " in " << box.x << ", " << box.y << ", " << box.width << " x " << box.height
                << ")";
            for (std::size_t j = i + 1; j < runs.size(); ++j)
                if (runs[j].text != a.text) {
                    EXPECT_FALSE(Overlap(a.visible, runs[j].visible))
                        << root << ": \"" << a.shown << "\" of " << a.text->name << " over \""
                        << runs[j].shown << "\" of " << runs[j].text->name;
                }
        }
    }

    WindowFonts fonts;
    FontMeasured* backend = nullptr;
};

struct Window {
    const char* name;
    engine::Vec2 size;
};
inline const Window kWindows[] = {{"Phone", {540, 960}}, {"Landscape", {1280, 720}}};
inline std::string WindowName(const ::testing::TestParamInfo<Window>& info) {
    return info.param.name;
}
