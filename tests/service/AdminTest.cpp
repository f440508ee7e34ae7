#include <gtest/gtest.h>

#include <thread>

#include "ServiceFixture.h"
#include "service/Admin.h"
#include "service/Csv.h"

namespace service_test {
namespace {

using tsubaro::service::Admin;
using tsubaro::service::AdminError;

class AdminTest : public ServiceFixture {
protected:
    Admin& Ops() {
        if (!m_admin) m_admin = std::make_unique<Admin>(*m_storage);
        return *m_admin;
    }
    std::unique_ptr<Admin> m_admin;
};

TEST_P(AdminTest, CsvFieldsAreQuotedPerRfc4180) {
    EXPECT_EQ(tsubaro::service::CsvRecord({"a", "say \"hi\"", "x,y", "line\nbreak", ""}),
              "\"a\",\"say \"\"hi\"\"\",\"x,y\",\"line\nbreak\",\"\"\r\n");
}

TEST_P(AdminTest, ExportsRankingAndVibrations) {
    StoreTagPastTheFilter("Wolf \"W\", the first");  // quotes: from before the filter
    ASSERT_EQ(SetScore("42", "Wolf \"W\", the first").body, "success");
    const std::string csv = Ops().ExportRankingCsv("");
    EXPECT_EQ(csv.substr(0, csv.find("\r\n")),
              "\"rank\",\"season\",\"id\",\"score\",\"player_tag\",\"date\"");
    EXPECT_NE(csv.find("\"1\",\"1\",\"1\",\"42\",\"Wolf \"\"W\"\", the first\",\""),
              std::string::npos)
        << csv;
    EXPECT_NE(Ops().ListRanking("").find("Wolf \"W\", the first  -  42"), std::string::npos);
    EXPECT_EQ(Ops().ExportRankingCsv("2").find("Wolf"), std::string::npos);

    ASSERT_EQ(
        m_client->Get("TBX_sendVibration.php?duration=0.4&isVibration=0&action=3&user=a%22b&date=d")
            .body,
        "success");
    const std::string vibrations = Ops().ExportVibrationsCsv();
    EXPECT_NE(vibrations.find("\"0.4\",\"0\",\"3\",\"a\"\"b\",\"d\"\r\n"), std::string::npos)
        << vibrations;
}

TEST_P(AdminTest, RenameFollowsTheTagRulesAndRemoveTakesTheScores) {
    ASSERT_EQ(SetTag("", "Wolf").body, "success");
    ASSERT_EQ(SetTag("", "Crane").body, "success");
    ASSERT_EQ(SetScore("10", "Wolf").body, "success");
    EXPECT_THROW(Ops().RenameTag("Wolf", "CRANE"), AdminError);
    EXPECT_THROW(Ops().RenameTag("Wolf", "Wo;lf"), AdminError);
    EXPECT_THROW(Ops().RenameTag("Nobody", "Raven"), AdminError);
    // The admin is another process to the endpoints: its changes show once a built ranking
    // reply may no longer be served again.
    Ops().RenameTag("wolf", "Raven");  // found by its canonical form
    std::this_thread::sleep_for(tsubaro::service::Endpoints::kRankingReuse);
    EXPECT_EQ(RankingTags(), std::vector<std::string>{"Raven=10"});
    Ops().RemoveTag("RAVEN");
    std::this_thread::sleep_for(tsubaro::service::Endpoints::kRankingReuse);
    EXPECT_EQ(RankingTags(), std::vector<std::string>{});
    EXPECT_THROW(Ops().RemoveTag("Raven"), AdminError);
    EXPECT_EQ(SetTag("", "Raven").body, "success");
}

TEST_P(AdminTest, SettingsReachTheEndpoints) {
    Ops().SetCredits("Made by us\nThanks");
    EXPECT_EQ(m_client->Get("get_credits.php").body, "Made by us\nThanks");
    const std::string jpeg = "\xFF\xD8\xFF\xE0 not really a picture";
    Ops().SetSeasonImage(jpeg);
    EXPECT_EQ(m_client->Get("season_top_image.jpg").body, jpeg);
    EXPECT_THROW(Ops().SetSeasonImage("\x89PNG\r\n"), AdminError);
    EXPECT_THROW(Ops().SetSeason(""), AdminError);
    Ops().SetAppUrl("", "https://velmora.example/");
    EXPECT_EQ(m_client->Get("get_app_url.php?platform=").body, "https://velmora.example/");
}

TSUBARO_ON_EVERY_STORAGE(AdminTest);

}  // namespace
}  // namespace service_test
