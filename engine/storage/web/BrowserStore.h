#pragma once
#include <string>

namespace engine {

// The settings store of the browser build lives in the page's IndexedDB: a folder of the
// in-memory file system, loaded from IndexedDB once before the store opens, and written back
// after every commit of a store in it (batched: a sync that is under way is followed by one
// more). A write is kept across reloads once its sync has finished, a few milliseconds later.

// Mounts `dir` and starts loading it; StoreLoaded() says when the load is over.
void MountBrowserStore(const std::string& dir);
bool StoreLoaded();
// Every SQLite connection opened from now on writes the folder back after each commit.
void SyncStoreAfterCommits();
// Writes the folder back now (the page is being left).
void SyncStoreNow();

}  // namespace engine
