/*
 * Fixture for tests of the schedule editor. Open puts a schedule into the game's shared editable
 * one, goes through Boot into the editor scene and keeps the screen it finds there; the other
 * helpers read rows and fields through that screen, so Open has to come first. Clicks and typing
 * go through the UI by screen position and focus, as a user's would, and Saved reads back the
 * shared schedule that the editor works on.
 */
#pragma once
#include <string>
#include <vector>

#include "TestWorld.h"
#include "devtools/DevOptionsScreen.h"
#include "duel/TimeScaleChanges.h"
#include "engine/render/Camera.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Text.h"
#include "engine/ui/UI.h"
#include "engine/ui/UIRect.h"
#include "scenes/Boot.h"
#include "scenes/GameScenes.h"
#include "scenes/devtools/DevScenes.h"

// The schedule editor as a developer opens it: Boot moving on to "DevOptions", with the game's
// schedule replaced by the one given.
class DevOptionsWorld : public TestWorld {
protected:
    using GameObject = engine::GameObject;
    using Schedule = Velmora::Tsubaro::TimeScaleChanges;

    void Open(const Schedule& schedule) {
        // A reference to the game's one shared schedule, so these writes change what the rest of
        // the program sees. They come before the scene loads, so the screen starts from this
        // schedule and its problems.
        Velmora::Tsubaro::ScheduleLoad& load = Schedule::EditableGame();
        load.asset = schedule;
        load.problems = schedule.Problems();
        tsubaro::RegisterGameScenes(*eng);
        tsubaro::RegisterDevScenes(*eng);
        tsubaro::OverrideBootNext(tsubaro::kDevOptionsScene);
        eng->LoadSceneImmediate(tsubaro::kBootScene);
        // Loading gives Boot at once; the move on to the overridden scene needs frames of its own.
        Frames(2);
        screen = eng->FindObjectOfType<Velmora::Tsubaro::DevOptionsScreen>();
        // A fatal assertion returns from Open alone, not from the test that called it.
        ASSERT_NE(screen, nullptr);
        ASSERT_EQ(eng->activeScene().name, tsubaro::kDevOptionsScene);
    }
    static Schedule Three() {
        Schedule s;
        s.m_turnsLimit = 25;
        // The lists hold three, one and two times, so the rows differ in how many time fields they
        // show.
        s.m_changes = {{1, 0, {1.0f, 1.05f, 1.1f}}, {5, 12.5f, {1.25f}}, {10, 30, {1.3f, 1.35f}}};
        return s;
    }
    const Schedule& Saved() const { return Schedule::EditableGame().asset; }

    std::vector<GameObject*> Rows() const { return screen->Rows(); }
    // The rows are fetched anew at each call, and an index past the end throws instead of reading
    // beyond the vector.
    GameObject* Row(std::size_t i) const { return Rows().at(i); }
    static engine::InputField* Field(GameObject* o, const std::string& name) {
        // Null when the child is missing or carries no input field, so callers can tell absence
        // from an empty text.
        GameObject* found = Velmora::Tsubaro::DevOptionsScreen::FindChild(o, name);
        return found ? found->GetComponent<engine::InputField>() : nullptr;
    }
    static std::string Text(GameObject* o, const std::string& name) {
        engine::InputField* f = Field(o, name);
        return f ? f->text() : "<none>";
    }
    // The row's time fields, in order.
    static std::vector<engine::InputField*> TimeFields(GameObject* row) {
        std::vector<engine::InputField*> out;
        // A removed time can still be listed among the children while marked destroyed, so it is
        // skipped; so is the AddTime button, which is no time.
        for (GameObject* c : row->FindChild("Times")->children())
            if (!c->destroyed() && c->name != "AddTime") out.push_back(Field(c, "Time"));
        return out;
    }
    static std::vector<std::string> Times(GameObject* row) {
        std::vector<std::string> out;
        for (engine::InputField* f : TimeFields(row)) out.push_back(f->text());
        return out;
    }
    static float Top(GameObject* row) { return row->transform().localPosition().y; }
    float ListHeight() const { return screen->m_timeScaleChangesContent->size().y; }
    std::string Message() const { return screen->m_message->text(); }

    // A click of the mouse on the middle of an object.
    bool Click(GameObject* o) {
        // Goes from world to screen through the main camera, so the click lands on whatever the UI
        // finds at that point.
        engine::Vec3 s = engine::Camera::main()->WorldToScreenPoint(o->transform().position());
        return engine::UI::Of(*eng).Click({s.x, s.y});
    }
    bool Click(const std::string& name) { return Click(eng->Find(name)); }
    // Clicks the field, clears it and types.
    void Type(engine::InputField* field, const std::string& text) {
        ASSERT_TRUE(Click(&field->gameObject()));
        ASSERT_TRUE(field->isFocused());
        while (!field->text().empty()) engine::UI::Of(*eng).Backspace();
        engine::UI::Of(*eng).TypeText(text);
        engine::UI::Of(*eng).Submit();
    }

    Velmora::Tsubaro::DevOptionsScreen* screen = nullptr;
};
