// A tag belongs to the install that registered it: the install's key, sent with every
// registration, rename and score, against the real service on both storages.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <thread>

#include "ServiceFixture.h"
#include "service/Admin.h"
#include "service/TagCheck.h"

namespace service_test {
namespace {

using Fields = std::vector<std::pair<std::string, std::string>>;

// An install's key: 64 lower-case hex digits, as the game makes them.
std::string Key(char digit) {
    return std::string(64, digit);
}
const std::string kMine = Key('a');
const std::string kTheirs = Key('b');

class InstallKeyTest : public ServiceFixture {
protected:
    // The game's forms, with the key as an added field (none: a game from before the keys).
    Answer SetTagAs(const std::optional<std::string>& key, const std::string& oldTag,
                    const std::string& newTag) const {
        Fields form = {{"oldPlayerTag", Enc(oldTag)},
                       {"playerTag", Enc(newTag)},
                       {"phrase", Enc(oldTag + "," + newTag)}};
        if (key) form.emplace_back("installKey", Enc(*key));
        return m_client->Post("set_player_tag.php", form);
    }
    Answer SetScoreAs(const std::optional<std::string>& key, const std::string& score,
                      const std::string& tag) const {
        Fields form = {
            {"score", Enc(score)}, {"playerTag", Enc(tag)}, {"phrase", Enc(score + "," + tag)}};
        if (key) form.emplace_back("installKey", Enc(*key));
        return m_client->Post("set_score.php", form);
    }
    std::optional<tsubaro::service::Player> Find(const std::string& tag) const {
        return m_storage->FindPlayer(tag, *tsubaro::service::TagKey(tag));
    }
};

TEST_P(InstallKeyTest, AnotherInstallCannotRenameOrScoreUnderMyTag) {
    ASSERT_EQ(SetTagAs(kMine, "", "Wolf").body, "success");
    ASSERT_EQ(SetScoreAs(kMine, "300", "Wolf").body, "success");
    const struct {
        const char* who;
        std::optional<std::string> key;
    } others[] = {{"another install", kTheirs}, {"a game without a key", std::nullopt}};
    for (const auto& other : others) {
        // The endpoint table's refusal for a tag: held by another player.
        EXPECT_EQ(SetTagAs(other.key, "Wolf", "Fox").body, "player tag already exists")
            << other.who;
        EXPECT_EQ(SetTagAs(other.key, "Wolf", "Wolf").body, "player tag already exists")
            << other.who;
        const Answer score = SetScoreAs(other.key, "900", "Wolf");
        EXPECT_EQ(score.status, 403) << other.who;
        EXPECT_NE(score.body, "success") << other.who;
    }
    EXPECT_EQ(RankingTags(), std::vector<std::string>{"Wolf=300"});
    EXPECT_FALSE(Find("Fox"));

    // My own install still can, and its key follows the tag through a rename.
    EXPECT_EQ(SetScoreAs(kMine, "400", "Wolf").body, "success");
    EXPECT_EQ(SetTagAs(kMine, "Wolf", "SilentWolf").body, "success");
    EXPECT_EQ(SetScoreAs(kTheirs, "999", "SilentWolf").status, 403);
    EXPECT_EQ(SetScoreAs(kMine, "500", "SilentWolf").body, "success");
    EXPECT_EQ(RankingTags(), std::vector<std::string>{"SilentWolf=500"});
    // The old tag is free: the other install registers it, bound to its own key.
    EXPECT_EQ(SetTagAs(kTheirs, "", "Wolf").body, "success");
    EXPECT_EQ(SetScoreAs(kMine, "1", "Wolf").status, 403);
}

TEST_P(InstallKeyTest, AnUnboundTagKeepsTheOldRulesUntilAKeyBindsIt) {
    // Registered by a game from before the keys.
    ASSERT_EQ(SetTagAs(std::nullopt, "", "Wolf").body, "success");
    EXPECT_FALSE(Find("Wolf")->installKey);
    EXPECT_EQ(SetScoreAs(std::nullopt, "100", "Wolf").body, "success");
    EXPECT_EQ(SetTagAs(std::nullopt, "Wolf", "Crane").body, "success");
    EXPECT_EQ(SetTagAs(std::nullopt, "Crane", "Wolf").body, "success");
    EXPECT_FALSE(Find("Wolf")->installKey) << "requests without a key bind nothing";

    // The first request with a key binds it, whichever endpoint it goes to.
    const struct {
        const char* how;
        std::function<Answer()> bind;
        std::string tagAfter;
    } binders[] = {
        {"a score", [this] { return SetScoreAs(kMine, "200", "Wolf"); }, "Wolf"},
        {"a rename", [this] { return SetTagAs(kMine, "Wolf", "Raven"); }, "Raven"},
        {"its own tag again", [this] { return SetTagAs(kMine, "Wolf", "Wolf"); }, "Wolf"},
    };
    for (const auto& b : binders) {
        ASSERT_TRUE(m_storage->ReleaseInstallKey(Find("Wolf")->id) || !Find("Wolf")->installKey);
        ASSERT_EQ(b.bind().body, "success") << b.how;
        const std::string tag = b.tagAfter;
        ASSERT_TRUE(Find(tag)->installKey) << b.how;
        EXPECT_EQ(SetScoreAs(std::nullopt, "5000", tag).status, 403) << b.how;
        EXPECT_EQ(SetScoreAs(kTheirs, "5000", tag).status, 403) << b.how;
        EXPECT_EQ(SetTagAs(std::nullopt, tag, "Thief").body, "player tag already exists") << b.how;
        EXPECT_EQ(SetScoreAs(kMine, "250", tag).status, 200) << b.how;
        if (tag != "Wolf") {
            ASSERT_EQ(SetTagAs(kMine, tag, "Wolf").body, "success");
        }
    }
    EXPECT_FALSE(Find("Thief"));
    EXPECT_EQ(RankingTags(), std::vector<std::string>{"Wolf=250"});
}

TEST_P(InstallKeyTest, InstallsRacingForAnUnboundTagBindItOnce) {
    ASSERT_EQ(SetTagAs(std::nullopt, "", "Wolf").body, "success");
    constexpr int kRacers = 16;
    std::vector<Answer> answers(kRacers);
    std::vector<std::thread> racers;
    for (int i = 0; i < kRacers; ++i) {
        racers.emplace_back([this, &answers, i] {
            answers[i] = SetScoreAs(Key("0123456789abcdef"[i]), "100", "Wolf");
        });
    }
    for (auto& racer : racers) racer.join();
    int winner = -1, refused = 0;
    for (int i = 0; i < kRacers; ++i) {
        if (answers[i].body == "success") {
            EXPECT_EQ(winner, -1) << "a second install bound the tag: " << i;
            winner = i;
        }
        refused += answers[i].status == 403;
    }
    ASSERT_NE(winner, -1);
    EXPECT_EQ(refused, kRacers - 1);
    const std::string winning = Key("0123456789abcdef"[winner]);
    EXPECT_TRUE(tsubaro::service::InstallKeyMatches(*Find("Wolf")->installKey, winning));
    EXPECT_EQ(SetTagAs(winning, "Wolf", "Raven").body, "success");
}

TEST_P(InstallKeyTest, ReleasingTheKeyLetsANewInstallBindTheTag) {
    using tsubaro::service::AdminError;
    tsubaro::service::Admin admin(*m_storage);
    ASSERT_EQ(SetTagAs(kMine, "", "Wolf").body, "success");
    ASSERT_EQ(SetScoreAs(kMine, "300", "Wolf").body, "success");
    EXPECT_THROW(admin.ReleaseKey("Fox"), AdminError) << "no such tag";
    admin.ReleaseKey("wolf");  // found as every look-up finds a tag
    EXPECT_THROW(admin.ReleaseKey("Wolf"), AdminError) << "bound to no install any more";

    // The lost install's player, on a new install: the scores stay with the tag.
    EXPECT_EQ(SetScoreAs(kTheirs, "350", "Wolf").body, "success");
    EXPECT_EQ(SetScoreAs(kMine, "400", "Wolf").status, 403);
    EXPECT_EQ(SetTagAs(kMine, "Wolf", "Fox").body, "player tag already exists");
    EXPECT_EQ(SetTagAs(kTheirs, "Wolf", "Fox").body, "success");
    EXPECT_EQ(RankingTags(), std::vector<std::string>{"Fox=350"});
}

// A key field that is there must be a key: a request that carries anything else changes nothing,
// and binds nothing.
TEST_P(InstallKeyTest, AFieldThatIsNoKeyIsRefusedAndBindsNothing) {
    ASSERT_EQ(SetTagAs(std::nullopt, "", "Wolf").body, "success");
    const struct {
        const char* what;
        Fields extra;
    } bad[] = {
        {"upper-case hex", {{"installKey", Enc(Key('A'))}}},
        {"63 digits", {{"installKey", Enc(std::string(63, 'a'))}}},
        {"65 digits", {{"installKey", Enc(std::string(65, 'a'))}}},
        {"not hex", {{"installKey", Enc(Key('g'))}}},
        {"empty", {{"installKey", Enc("")}}},
        {"not encrypted", {{"installKey", kMine}}},
        {"twice", {{"installKey", Enc(kMine)}, {"installKey", Enc(kMine)}}},
    };
    for (const auto& b : bad) {
        Fields score = {
            {"score", Enc("100")}, {"playerTag", Enc("Wolf")}, {"phrase", Enc("100,Wolf")}};
        Fields rename = {
            {"oldPlayerTag", Enc("Wolf")}, {"playerTag", Enc("Fox")}, {"phrase", Enc("Wolf,Fox")}};
        score.insert(score.end(), b.extra.begin(), b.extra.end());
        rename.insert(rename.end(), b.extra.begin(), b.extra.end());
        EXPECT_EQ(m_client->Post("set_score.php", score).status, 400) << b.what;
        EXPECT_EQ(m_client->Post("set_player_tag.php", rename).status, 400) << b.what;
        // A first registration with it neither.
        Fields fresh = {
            {"oldPlayerTag", Enc("")}, {"playerTag", Enc("Crane")}, {"phrase", Enc(",Crane")}};
        fresh.insert(fresh.end(), b.extra.begin(), b.extra.end());
        EXPECT_EQ(m_client->Post("set_player_tag.php", fresh).status, 400) << b.what;
    }
    EXPECT_FALSE(Find("Wolf")->installKey);
    EXPECT_FALSE(Find("Fox"));
    EXPECT_FALSE(Find("Crane"));
    EXPECT_TRUE(RankingTags().empty());
}

// Only a salted hash is kept: the same key on two tags leaves two unrelated hashes, neither the
// key nor its plain SHA-256.
TEST_P(InstallKeyTest, TheServiceKeepsOnlyASaltedHashOfTheKey) {
    ASSERT_EQ(SetTagAs(kMine, "", "Wolf").body, "success");
    ASSERT_EQ(SetTagAs(kMine, "", "Crane").body, "success");
    const auto wolf = *Find("Wolf")->installKey;
    const auto crane = *Find("Crane")->installKey;
    EXPECT_EQ(wolf.salt.size(), 16u);
    EXPECT_EQ(wolf.hash.size(), 32u);
    EXPECT_NE(wolf.salt, crane.salt);
    EXPECT_NE(wolf.hash, crane.hash);
    EXPECT_TRUE(tsubaro::service::InstallKeyMatches(wolf, kMine));
    EXPECT_TRUE(tsubaro::service::InstallKeyMatches(crane, kMine));
    EXPECT_FALSE(tsubaro::service::InstallKeyMatches(wolf, kTheirs));
    // Nowhere in the database: every column of every player row, as text.
    const std::string plain = kMine.substr(0, 16);
    if (GetParam() == Backend::Postgres) {
        EXPECT_EQ(m_schema->Run("SELECT count(*) FROM players WHERE players::text LIKE '%" + plain +
                                "%'"),
                  "0");
    } else {
        std::ifstream file(m_dir / "service.db", std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(file)), {});
        std::ifstream wal(m_dir / "service.db-wal", std::ios::binary);
        bytes.append(std::istreambuf_iterator<char>(wal), {});
        EXPECT_EQ(bytes.find(plain), std::string::npos);
    }
}

TSUBARO_ON_EVERY_STORAGE(InstallKeyTest);

}  // namespace
}  // namespace service_test
