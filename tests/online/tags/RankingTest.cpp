// The quiet registration flow against the real web service on loopback.
#include <gtest/gtest.h>

#include "engine/ui/InputField.h"
#include "online/OnlineMenuWorld.h"
#include "online/tags/Ranking.h"

using Velmora::Tsubaro::Ranking;

namespace {

class QuietRegistration : public OnlineMenuWorld {
protected:
    // Leaves two tags on the service, Tiger and Wolf, with Wolf also in the local store. The tests
    // then have a tag that is taken and a player who already has one.
    void Prepare() override {
        RegisterWithScore("Tiger", 900);
        store().SetString("PlayerTag", "Wolf");
        ASSERT_EQ(Register("Wolf").body, "success");
    }
    Ranking* Make() {
        engine::GameObject* o = eng->CreateObject("QuietTags");
        auto* field = o->AddComponent<engine::InputField>();
        auto* ranking = o->AddComponent<Ranking>();
        // Attached before the first frame runs, because the tests read the field's text as soon as
        // Make returns.
        ranking->m_playerTag = field;
        Frames(1);
        return ranking;
    }
};

TEST_F(QuietRegistration, DropsWhatItsFilterRefusesAndStoresWhatTheServiceTakes) {
    Ranking* quiet = Make();
    EXPECT_EQ(quiet->m_playerTag->text(), "Wolf");
    // An empty tag, the reserved name and an offensive word are each refused locally, so no
    // request may be in flight afterwards.
    for (const std::string tag : {"", "VAQ", "SHITHEAD"}) {
        quiet->SetName(tag);
        EXPECT_EQ(client().inFlight(), 0u) << tag;
    }
    EXPECT_EQ(log.Count("SHITHEAD por contener shit"), 1);

    // No character check here: the service's own filter has the last word.
    quiet->SetName("Piñata");
    EXPECT_EQ(client().inFlight(), 1u);
    ASSERT_TRUE(Settled());
    EXPECT_EQ(StoredTag(), "Wolf") << "refused by the service";

    // Differs from the registered Tiger in casing alone, so this refusal shows that the service
    // ignores case when it looks for a taken tag.
    quiet->SetName("tiger");
    ASSERT_TRUE(Settled());
    EXPECT_EQ(StoredTag(), "Wolf") << "taken";

    quiet->SetName("SilentWolf");
    ASSERT_TRUE(Settled());
    EXPECT_EQ(StoredTag(), "SilentWolf");
    EXPECT_EQ(eng->Find("QuietTags")->GetComponent<engine::InputField>()->text(), "Wolf")
        << "it shows nothing";
}

TEST_F(QuietRegistration, AFirstStartRegistersTheSuggestion) {
    // Prepare stored Wolf under this key; removing it before Make puts the component in the state
    // of a first start.
    store().DeleteKey("PlayerTag");
    Ranking* quiet = Make();
    ASSERT_TRUE(Settled());
    EXPECT_FALSE(StoredTag().empty());
    EXPECT_EQ(quiet->m_playerTag->text(), StoredTag());
}

}  // namespace
