/*
 * Keeps a folder of the in-memory file system in step with IndexedDB, one load at mount and then a
 * write-back after commits. SQLite's commit hook and SyncStoreNow() both end in ScheduleSync(),
 * which ignores requests until the load has ended. The flags on Module.tsubaroStore fold
 * overlapping requests together.
 */
#include "engine/storage/web/BrowserStore.h"

#include <emscripten.h>
#include <sqlite3.h>

namespace engine {

namespace {

EM_JS(void, MountIdbfs, (const char* dir), {
    var path = UTF8ToString(dir);
    var store = Module.tsubaroStore = {loaded : false, busy : false, again : false, syncs : 0};
    FS.mkdirTree(path);
    FS.mount(IDBFS, {}, path);
    FS.syncfs(
        true, function(err) {
            if (err) console.warn("store: IndexedDB could not be read: " + err);
            // Set after a failed load too, so a caller polling StoreLoaded() is not left waiting.
            store.loaded = true;
        });
});

EM_JS(int, IdbfsLoaded, (), { return Module.tsubaroStore && Module.tsubaroStore.loaded ? 1 : 0; });

// Runs after the current call into the program returns, so the commit that asked is complete.
EM_JS(void, ScheduleSync, (), {
    var store = Module.tsubaroStore;
    if (!store || !store.loaded) return;
    if (store.busy) {
        store.again = true;
        return;
    }
    store.busy = true;
    var run = function() {
        FS.syncfs(
            false, function(err) {
                if (err) console.warn("store: IndexedDB could not be written: " + err);
                store.syncs++;
                // Three commits during one sync lead to a single further run; `busy` stays true
                // across it, so no second chain starts.
                if (store.again) {
                    store.again = false;
                    setTimeout(run, 0);
                } else {
                    store.busy = false;
                }
            });
    };
    setTimeout(run, 0);
});

int OnCommit(void*) {
    ScheduleSync();
    return 0;  // let the commit go on
}

int HookConnection(sqlite3* db, const char**, const sqlite3_api_routines*) {
    sqlite3_commit_hook(db, OnCommit, nullptr);
    return SQLITE_OK;
}

}  // namespace

void MountBrowserStore(const std::string& dir) {
    MountIdbfs(dir.c_str());
}

bool StoreLoaded() {
    return IdbfsLoaded() != 0;
}

void SyncStoreAfterCommits() {
    // SQLite runs this entry point for each connection it opens later; ones already open get no
    // hook.
    sqlite3_auto_extension(reinterpret_cast<void (*)()>(HookConnection));
}

void SyncStoreNow() {
    ScheduleSync();
}

}  // namespace engine
