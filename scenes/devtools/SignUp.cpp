/*
 * Builds the tester's sign-up form: a name field, a button and a notice, all handed to the
 * SignUpProcess that decides what to show. Form and notice start hidden, and pressing the button
 * runs SignUpProcess::SignUp.
 */
#include "devtools/SignUpProcess.h"
#include "engine/ui/Button.h"
#include "engine/ui/InputField.h"
#include "scenes/devtools/DevKit.h"
#include "scenes/devtools/DevScenes.h"
#include "scenes/level/LevelKit.h"

namespace tsubaro {

namespace c = devkit::colors;
using engine::GameObject;
using engine::TextAnchor;

void BuildSignUp(engine::Engine&) {
    GameObject* canvas = devkit::CameraAndCanvas(c::kBackground);
    // Sits on the canvas and not on the form, so it stays active while the form is hidden and can
    // switch it on.
    auto* signUp = canvas->AddComponent<SignUpProcess>();
    signUp->m_makerScene = kVibrationMakerScene;

    // Hidden until the sign-up knows that no name is stored.
    GameObject* form = kit::Obj("SignUpCanvas", canvas);
    kit::Stretch(form);
    signUp->m_signUpCanvas = form;
    const engine::Vec2 centre{0.5f, 0.5f};
    devkit::Label(form, "Title", centre, {0, 420}, {1000, 120}, "Vibration maker", 80,
                  TextAnchor::MiddleCenter)
        ->bold = true;
    devkit::Label(form, "Hint", centre, {0, 250}, {960, 140},
                  "Your name goes with every pattern you send.", 42, TextAnchor::MiddleCenter,
                  c::kDim);
    devkit::Label(form, "UserLabel", centre, {-180, 110}, {400, 70}, "Name", 46);
    signUp->m_user = devkit::Field(form, "User", centre, {0, 20}, {760, 110}, "", 52);
    engine::Button* button = devkit::Button(form, "SignUpButton", centre, {0, -170}, {520, 140},
                                            "Sign up", c::kAccent, 60);
    button->onClick.Add(signUp, &SignUpProcess::SignUp);
    engine::Text* notice =
        devkit::Label(form, "Advertisement", centre, {0, -330}, {900, 90}, "Write your name first",
                      46, TextAnchor::MiddleCenter, {1, 0.55f, 0.45f, 1});
    // The notice has its own switch inside the form: it is seen only when both objects are active,
    // so showing the form does not show the notice.
    signUp->m_advertisement = &notice->gameObject();
    signUp->m_advertisement->SetActive(false);
    form->SetActive(false);
}

}  // namespace tsubaro
