#pragma once
#include <map>
#include <memory>
#include <string>
#include <typeindex>

namespace engine {

// Data assets by name: created or loaded once per run and shared by reference. Scenes point
// at them and never recreate them, so their values outlive scene loads.
class Assets {
public:
    template <class T, class... Args>
    static T& Get(const std::string& name, Args&&... args) {
        auto key = std::make_pair(std::type_index(typeid(T)), name);
        auto& slot = Table()[key];
        if (!slot) slot = std::make_shared<T>(std::forward<Args>(args)...);
        return *std::static_pointer_cast<T>(slot);
    }
    template <class T>
    static bool Has(const std::string& name) {
        return Table().count({std::type_index(typeid(T)), name}) > 0;
    }
    // Drops every asset: a new run of the application.
    static void Clear() { Table().clear(); }

private:
    using Key = std::pair<std::type_index, std::string>;
    static std::map<Key, std::shared_ptr<void>>& Table() {
        static std::map<Key, std::shared_ptr<void>> t;
        return t;
    }
};

}  // namespace engine
