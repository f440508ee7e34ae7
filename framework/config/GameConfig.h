#pragma once
#include <map>
#include <string>
#include <vector>

namespace Velmora_Utils {

// The settings that are never built in: this build's season, the web service root and the
// cipher settings. A flat JSON object of string values, read once per run. Values may be
// secrets: nothing here logs or reports them, not even in a parse error.
class GameConfig {
public:
    // Throws std::runtime_error when the text is not a JSON object of strings; Load throws
    // engine::DataFileError, one line naming the file and what is wrong with it.
    static GameConfig Parse(const std::string& jsonText);
    static GameConfig Load(const std::string& path);
    // The config of this run: the file given with UseFile, else the default under assets/config.
    static const GameConfig& Game();
    static void UseFile(const std::string& path);
    // The web service keys of the run (OnlineKeys) come from this file instead, a client.json
    // written by the service: the config's own are dropped, even when the file lacks one.
    static void UseOnlineFile(const std::string& path);
    // No web service keys at all for the rest of the run: the online features stay off
    // (a replay that verifies a run talks to no one).
    static void UseNoOnline();
    static const std::vector<std::string>& OnlineKeys();
    static std::string DefaultPath();

    std::string Get(const std::string& key, const std::string& fallback = "") const;
    bool Has(const std::string& key) const { return m_values.count(key) > 0; }
    // This build's season.
    std::string season() const { return Get("season"); }

private:
    std::map<std::string, std::string> m_values;
};

}  // namespace Velmora_Utils
