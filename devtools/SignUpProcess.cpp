/*
 * Skips the form and opens the maker scene when a "USER" setting exists; otherwise shows it and
 * stores the name before loading that scene.
 */
#include "devtools/SignUpProcess.h"

#include "engine/core/Engine.h"
#include "engine/storage/Settings.h"
#include "engine/ui/InputField.h"

void SignUpProcess::Start() {
    if (engine::Settings::Current().HasKey("USER")) {
        engine::Engine::Current().LoadScene(m_makerScene);
        return;
    }
    if (m_signUpCanvas) m_signUpCanvas->SetActive(true);
}

void SignUpProcess::SignUp() {
    // Without a name nothing is stored and the form stays open.
    if (!m_user || m_user->text().empty()) {
        if (m_advertisement) m_advertisement->SetActive(true);
        return;
    }
    engine::Settings::Current().SetString("USER", m_user->text());
    engine::Engine::Current().LoadScene(m_makerScene);
}
