// tsubaro-service: the game's web service, and its admin command line.
#include <fmt/format.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <iterator>
#include <nlohmann/json.hpp>

#include "service/Admin.h"
#include "service/DataDir.h"
#include "service/Endpoints.h"
#include "service/HttpServer.h"
#include "service/Log.h"
#include "service/OpenStorage.h"
#include "service/ReplayWorkers.h"
#include "service/RunUploads.h"
#include "service/Site.h"
#include "service/TlsPriorities.h"

namespace fs = std::filesystem;
using namespace tsubaro::service;

namespace {

// The defaults listen on loopback only, and port 0 lets the system choose a free port.
struct Listen {
    std::string host = "127.0.0.1";
    uint16_t port = 0;
};

// Accepts HOST:PORT, HOST, :PORT and [IPV6]:PORT; a part left out keeps its default.
// "localhost:8080" gives that host and port 8080, "[::1]" gives host "::1" and port 0. Anything it
// can't read throws a ValidationError, which reaches main's handlers because Serve calls this
// after the command line was parsed.
Listen ParseListen(const std::string& text) {
    Listen listen;
    if (text.empty()) return listen;
    std::string port;
    // Brackets keep the colons of an IPv6 address apart from the one before the port.
    if (!text.empty() && text.front() == '[') {
        const size_t close = text.find(']');
        if (close == std::string::npos) throw CLI::ValidationError("--listen", "bad address");
        listen.host = text.substr(1, close - 1);
        if (close + 1 < text.size()) {
            if (text[close + 1] != ':') throw CLI::ValidationError("--listen", "bad address");
            port = text.substr(close + 2);
        }
    } else if (const size_t colon = text.rfind(':'); colon != std::string::npos) {
        // ":8080" has its colon at 0 and so keeps the loopback host.
        if (colon > 0) listen.host = text.substr(0, colon);
        port = text.substr(colon + 1);
    } else {
        listen.host = text;
    }
    // "localhost:" ends up here with no port text and keeps port 0.
    if (!port.empty()) {
        unsigned value = 0;
        const auto [end, ec] = std::from_chars(port.data(), port.data() + port.size(), value);
        // from_chars stops at the first character it can't use, so the end must be checked too:
        // "80x" parses as 80 but leaves "x". The value is read into an unsigned because 70000 must
        // be seen as too large before it is narrowed to 16 bits.
        if (ec != std::errc() || end != port.data() + port.size() || value > 65535) {
            throw CLI::ValidationError("--listen", "bad port");
        }
        listen.port = static_cast<uint16_t>(value);
    }
    return listen;
}

// Thousands of keep-alive connections need as many descriptors.
void RaiseDescriptorLimit() {
    rlimit limit{};
    // A process may raise its soft limit up to the hard one without privileges. A failure is
    // passed over: the service then runs with the limit it had.
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_NOFILE, &limit);
    }
}

std::string ReadInput(const std::string& file) {
    // "-" reads standard input to its end, byte for byte, so binary input such as an image comes
    // through whole.
    if (file == "-") return std::string(std::istreambuf_iterator<char>(std::cin), {});
    return ReadPublishedFile(file);
}

// A typo in --data-dir would otherwise make and change a fresh service nobody runs.
void RequireService(const std::string& dataDir, const std::string& database) {
    const fs::path dir(dataDir);
    if (IsPostgresAddress(database)) {
        // The data is elsewhere; a folder a service ran in holds its client settings.
        if (fs::exists(dir / "client.json") || fs::exists(dir / "secrets.json")) return;
        throw AdminError(fmt::format(
            "{} holds no service (no client.json or secrets.json); --create to use it anyway",
            dataDir));
    }
    // Without --database the file is service.db in the data directory. A path given is looked up
    // as it stands, so a relative one starts at the working directory and not at the data
    // directory.
    const fs::path file = database.empty() ? dir / "service.db" : fs::path(database);
    if (fs::exists(file)) return;
    throw AdminError(fmt::format("{} holds no service ({} does not exist); --create to make one",
                                 dataDir, file.string()));
}

// What the command line gave for serve. An empty string or a log size of 0 means the option was
// not given, which lets Serve fill it from the config; a new option that the config may also set
// needs such a "not given" value.
struct ServeArgs {
    std::string dataDir, listen, config, root = "/", tlsCert, tlsKey, caFile, database, secrets;
    std::string tlsPriorities, log, webRoot;
    unsigned logMaxMib = 0;  // 0: the config's, else 10
    bool plainHttp = false;
    unsigned threads = 16;
    unsigned writers = 256;
    unsigned dbPool = 64;
    ServerOptions limits;  // the connection limits and deadlines
    VibrationSettings vibrations;
    std::string ranking = "verified";
    std::string replayer;
    ReplaySettings replays;
};

// Lifecycle lines go to standard output, which scripts read; a log file gets them too.
template <typename... T>
void Announce(fmt::format_string<T...> format, T&&... args) {
    const std::string line = fmt::format(format, std::forward<T>(args)...);
    fmt::print("tsubaro-service: {}\n", line);
    std::fflush(stdout);
    if (log::ToFile()) log::Write(log::Level::Info, "lifecycle", line);
}

// Runs the service from start to stop: settles the settings, opens the storage, starts the workers
// and the server, publishes the client files and then sleeps until a stop signal. The signals must
// already be blocked in every thread. Setup errors leave as exceptions for main to report; a
// normal stop returns 0. The locals are declared in order of dependence, since they are destroyed
// in reverse and many hold references to earlier ones.
int Serve(const ServeArgs& args, const sigset_t& stopSignals) {
    DataDir dir(args.dataDir);

    // A copy to fill in, while `args` still shows what the command line said.
    ServeArgs settings = args;
    if (!args.config.empty()) {
        // Optional keys: tls_cert, tls_key, ca_file, listen, root, database, secrets,
        // tls_priorities, log, log_max_mib, web_root. The command line wins.
        const auto json = nlohmann::json::parse(ReadFile(args.config));
        // Fills a setting only when it is still empty, which is how the command line wins. A key
        // that is absent or not a string leaves the setting as it is.
        auto take = [&](const char* key, std::string& into) {
            if (into.empty() && json.contains(key) && json[key].is_string()) into = json[key];
        };
        take("tls_cert", settings.tlsCert);
        take("tls_key", settings.tlsKey);
        take("ca_file", settings.caFile);
        take("listen", settings.listen);
        take("database", settings.database);
        take("secrets", settings.secrets);
        take("tls_priorities", settings.tlsPriorities);
        take("log", settings.log);
        take("web_root", settings.webRoot);
        // The option's range check covers the command line alone, so the config's number is
        // checked here. is_number_unsigned turns away negative numbers and fractions: -1 and 10.5
        // both end in the error.
        if (settings.logMaxMib == 0 && json.contains("log_max_mib")) {
            const auto& mib = json["log_max_mib"];
            if (!mib.is_number_unsigned() || mib.get<uint64_t>() < 1 ||
                mib.get<uint64_t>() > 4096) {
                throw SettingError("log_max_mib in the config is not a whole number in 1..4096");
            }
            settings.logMaxMib = mib.get<unsigned>();
        }
        // `root` starts as "/" and not empty, so take() would never fill it; here "/" stands for
        // not given.
        if (args.root == "/" && json.contains("root") && json["root"].is_string()) {
            settings.root = json["root"];
        }
    }

    log::Settings logging;
    logging.target = settings.log;
    // Widened to 64 bits before the shift: the largest setting, 4096 MiB, is 2^32 bytes and would
    // become 0 in 32 bits. The default of 10 gives 10485760.
    logging.maxBytes = uint64_t{settings.logMaxMib == 0 ? 10u : settings.logMaxMib} << 20;
    log::Configure(logging);

    // The default is put in before the check, so it is parsed by the installed GnuTLS like any
    // other string. With plain HTTP the string is not checked.
    if (settings.tlsPriorities.empty()) settings.tlsPriorities = kDefaultTlsPriorities;
    if (!settings.plainHttp) CheckTlsPriorities(settings.tlsPriorities);

    // Processes behind one balancer share the pass phrase and IV of one file; alone, the service
    // makes its own once.
    const Secrets secrets =
        settings.secrets.empty() ? dir.LoadOrCreateSecrets() : LoadSecrets(settings.secrets);

    // Starts from the connection limits and deadlines of the command line; the fields below are
    // then set from the merged settings.
    ServerOptions options = settings.limits;
    const Listen listen = ParseListen(settings.listen);
    options.host = listen.host;
    options.port = listen.port;
    options.root = settings.root;
    options.threads = settings.threads;
    options.writers = settings.writers;
    options.tls = !settings.plainHttp;
    options.tlsPriorities = settings.tlsPriorities;
    std::string caFile;
    if (options.tls) {
        // Certificate and key come as a pair or not at all. Half a pair stops the start, since
        // falling back to the service's own certificate would hide the mistake from the operator.
        if (!settings.tlsCert.empty() || !settings.tlsKey.empty()) {
            if (settings.tlsCert.empty() || settings.tlsKey.empty()) {
                throw std::runtime_error(
                    "a TLS certificate needs its key, and the key its certificate");
            }
            options.certPem = ReadFile(settings.tlsCert);
            options.keyPem = ReadFile(settings.tlsKey);
            caFile = settings.caFile;  // empty: the game trusts the system store
        } else {
            const TlsFiles tls = dir.LoadOrCreateCertificate();
            options.certPem = tls.certPem;
            options.keyPem = tls.keyPem;
            // Clients have to be told to trust the service's own certificate, so its path goes
            // into the client file. It is made absolute because a reader of that file may run in
            // another working directory.
            caFile = fs::absolute(tls.cert).string();
        }
    }

    // Declared before everything that takes a reference to it, so it is destroyed after them.
    const auto storage = OpenStorage(settings.database, dir.Database(), settings.dbPool);
    // Notes go to standard error, because scripts read the lifecycle lines on standard output.
    for (const auto& note : storage->MigrationNotes())
        fmt::print(stderr, "tsubaro-service: migration: {}\n", note);
    Endpoints endpoints(*storage, secrets.passPhrase, secrets.iv, Limits{}, settings.vibrations);
    // Uploaded runs are replayed by this process's workers, and by those of every other process
    // on the same database.
    const auto runStore =
        OpenRunStore(settings.database, dir.Database(), settings.replays.workers + 4);
    // Declared before `runs`, whose callback refers to this pointer, and after runStore and
    // endpoints, which the workers use. Moving any of them would leave a reference to a destroyed
    // object at shutdown.
    std::unique_ptr<ReplayWorkers> workers;
    std::unique_ptr<RunUploads> runs;
    // Without a run store there are neither workers nor uploads, and endpoints is never given a
    // RunUploads.
    if (runStore) {
        ReplaySettings replays = settings.replays;
        replays.limits.program = FindReplayer(settings.replayer);
        // Lacking a replayer does not stop the service: uploads are still taken and queued, and
        // `workers` stays null.
        if (replays.limits.program.empty()) {
            // Runs wait in the queue for a process that has one.
            log::Write(log::Level::Warning, "replay",
                       "no replayer (tsubaro beside the service, or on PATH; --replayer PATH): "
                       "this process replays no runs");
        } else {
            // The callback lets the workers tell the endpoints that the ranking has changed, so
            // `endpoints` must outlive them.
            workers = std::make_unique<ReplayWorkers>(*runStore, replays,
                                                      [&endpoints] { endpoints.RankingChanged(); });
        }
        RunUploadSettings uploads;
        uploads.verifiedRanking = settings.ranking == "verified";
        // Captures the pointer by reference and tests it on each call, because this process may
        // have no workers. An upload then stays queued without a wake-up.
        runs = std::make_unique<RunUploads>(*runStore, uploads, [&workers] {
            if (workers) workers->Wake();
        });
        // Only a plain pointer is passed; `runs` keeps ownership, so it has to live for as long as
        // requests are served.
        endpoints.SetRuns(runs.get());
    }
    // Starts its first removal at once on its own thread, so a large backlog of old rows does not
    // hold up the start.
    const VibrationRetention retention(*storage, settings.vibrations.retentionDays);

    // A folder given must be there; the installed one may be missing (a build without the
    // browser build), and then play/ finds nothing.
    const fs::path webFolder =
        settings.webRoot.empty() ? InstalledWebFolder() : fs::path(settings.webRoot);
    // Tests the setting and not the folder, so only a path the operator named can stop the start.
    if (!settings.webRoot.empty() && !fs::is_directory(webFolder)) {
        throw SettingError("--web-root " + settings.webRoot + " is not a folder");
    }
    Site site(endpoints, *storage,
              SiteSettings{settings.root, webFolder, secrets.passPhrase, secrets.iv});
    // The handler holds `site` by reference, which is why the site is declared first and outlives
    // the server. The options are complete by now; changing them after this point would come too
    // late for the setup.
    HttpServer server(
        options, endpoints.GetLimits(),
        [&site](const Request& request) { return site.Handle(request); }, &Site::Writes);
    // client.json last: whoever waits for it finds the web address there too.
    dir.WriteWebFile(server.UrlRoot());
    // Uses the server's own address and not the --listen text, because with port 0 the number is
    // not known until the server has its port.
    dir.WriteClientFile(server.UrlRoot(), secrets, caFile);
    Announce("listening on {}", server.UrlRoot());
    Announce("client settings in {}", fs::absolute(dir.ClientFile()).string());
    // index.html decides only what is announced; the folder was handed to the site either way.
    if (fs::is_regular_file(webFolder / "index.html")) {
        Announce("the browser build from {} at {}play/", fs::absolute(webFolder).string(),
                 server.UrlRoot());
    } else {
        Announce("no browser build in {}: play/ finds nothing", fs::absolute(webFolder).string());
    }

    // Sleeps here while other threads do the work. sigwait takes a pending signal from the set
    // without running a handler, so the shutdown below is ordinary code that may lock, log and
    // free memory. The set holds two signals, so whatever is not SIGINT is SIGTERM.
    int signal = 0;
    sigwait(&stopSignals, &signal);
    Announce("stopping ({})", signal == SIGINT ? "SIGINT" : "SIGTERM");
    // The server stops before the workers go: an upload still being handled may call Wake through
    // `workers`, and reset() would pull the object away under it.
    server.Stop();
    workers.reset();
    // Flushed after the workers are gone, so that lines they wrote while stopping are included.
    log::Flush();
    return 0;
}

}  // namespace

// Prepares the process, declares the command line, then runs either the service or one admin
// command. The exit code is 0 on success, 2 for a setting the service can't start with and 1 for
// other failures; errors in the command line itself leave through CLI11 with its own code.
int main(int argc, char** argv) {
    // Block the stop signals before any thread starts, so only sigwait sees them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    // Threads inherit the mask of the thread that starts them, so blocking here covers those
    // started later. sigwait also needs its signals blocked, or their default action would end the
    // process.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    // Writing to a connection the other side has closed then returns an error instead of killing
    // the service.
    signal(SIGPIPE, SIG_IGN);
    RaiseDescriptorLimit();
    // The database, its -wal and -shm files and the log are the owner's alone.
    ::umask(077);

    CLI::App app{"tsubaro-service: the web service of Tsubaro"};
    // Exactly one of serve and admin must be given, so the code after parsing needs no case for
    // neither or both.
    app.require_subcommand(1);

    // The options below write straight into this object during parsing, so it and the other bound
    // locals must stay alive until CLI11_PARSE has run.
    ServeArgs serve;
    auto* serveCmd = app.add_subcommand("serve", "serve the endpoints until SIGTERM or SIGINT");
    serveCmd->add_option("--data-dir", serve.dataDir, "database, secrets and client.json")
        ->required();
    serveCmd->add_option("--listen", serve.listen, "HOST:PORT (port 0 or none: a free one)");
    serveCmd->add_flag("--plain-http", serve.plainHttp, "no TLS");
    serveCmd->add_option("--config", serve.config,
                         "JSON: tls_cert, tls_key, ca_file, listen, root, database, secrets, "
                         "web_root");
    serveCmd->add_option("--database", serve.database,
                         "postgresql://... (default: SQLite in the data directory)");
    serveCmd->add_option(
        "--secrets", serve.secrets,
        "pass_phrase and cipher_iv of this JSON file (secrets.json or client.json) "
        "instead of the data directory's own");
    serveCmd->add_option("--tls-priorities", serve.tlsPriorities,
                         "GnuTLS priority string (default: TLS 1.2 and 1.3, AEAD ciphers)");
    serveCmd->add_option("--log", serve.log,
                         "journal, stderr or a FILE rotated by size (default: the journal under "
                         "systemd, else stderr)");
    // The lower bound of 1 keeps 0 free to mean that the option was not given, so that the config
    // or the default can apply.
    serveCmd
        ->add_option("--log-max-mib", serve.logMaxMib,
                     "the log FILE's size before it "
                     "moves to FILE.1 (default 10)")
        ->check(CLI::Range(1u, 4096u));
    serveCmd
        ->add_option("--db-pool", serve.dbPool,
                     "database connections used at once: PostgreSQL's, or SQLite's readers "
                     "(default 64)")
        ->check(CLI::Range(1u, 1024u));
    serveCmd->add_option("--root", serve.root, "path of the scripts (default /)");
    serveCmd->add_option("--web-root", serve.webRoot,
                         "the browser build's folder, served at ROOT/play/ (default: web/ in the "
                         "installed data files)");
    serveCmd->add_option("--tls-cert", serve.tlsCert, "PEM certificate (default: self-signed)");
    serveCmd->add_option("--tls-key", serve.tlsKey, "PEM key of --tls-cert");
    serveCmd->add_option("--ca-file", serve.caFile, "CA file the game should trust");
    serveCmd->add_option("--threads", serve.threads, "event loops (default 16)")
        ->check(CLI::Range(1u, 64u));
    serveCmd
        ->add_option("--writers", serve.writers,
                     "threads that run the writes, whose commits they share; the loops never "
                     "wait for one (default 256)")
        ->check(CLI::Range(1u, 4096u));
    serveCmd
        ->add_option("--connection-limit", serve.limits.connectionLimit,
                     "open connections in all; past it closed at accept (0: none)")
        ->capture_default_str();
    serveCmd
        ->add_option("--per-address-limit", serve.limits.perAddressLimit,
                     "open connections from one IP address (0: none; behind a balancer)")
        ->capture_default_str();
    // The limit is stored in milliseconds but given in seconds, so a function converts it: 2.5
    // becomes 2500. Without the option it is not called and the default of ServerOptions stays.
    // The range check starts at 0.1 s, so the result is never rounded to 0.
    serveCmd
        ->add_option_function<double>(
            "--head-deadline",
            [&](double s) {
                serve.limits.headDeadline = std::chrono::milliseconds(lround(s * 1e3));
            },
            "seconds from accept to a complete first request head, TLS handshake included "
            "(default 10)")
        ->check(CLI::Range(0.1, 3600.0));
    serveCmd
        ->add_option_function<double>(
            "--keep-alive-idle",
            [&](double s) {
                serve.limits.keepAliveIdle = std::chrono::milliseconds(lround(s * 1e3));
            },
            "seconds from a reply to the next complete request head (default 15)")
        ->check(CLI::Range(0.1, 3600.0));
    serveCmd
        ->add_option("--idle-timeout", serve.limits.idleTimeoutSeconds,
                     "seconds of silence allowed while a body or a reply is under way")
        ->capture_default_str()
        ->check(CLI::Range(1u, 3600u));
    VibrationSettings& vibe = serve.vibrations;
    // The caps are kept in bytes but set and shown in MiB. These locals start from the defaults
    // shifted down by 20 bits, and the callback at the end of the serve options shifts them back;
    // an option bound to the byte fields directly would read MiB as bytes.
    int64_t dayMib = vibe.caps.dayBytes >> 20, totalMib = vibe.caps.totalBytes >> 20;
    serveCmd->add_option("--vibration-rate", vibe.perMinute, "vibration rows per client a minute")
        ->check(CLI::PositiveNumber)
        ->capture_default_str();
    serveCmd
        ->add_option("--vibration-burst", vibe.burst, "vibration rows a client may send at once")
        ->check(CLI::Range(1.0, 1e6))
        ->capture_default_str();
    serveCmd->add_option("--vibration-client-day", vibe.perDay, "rows per client in 24 hours")
        ->check(CLI::Range(1.0, 1e9))
        ->capture_default_str();
    serveCmd->add_option("--vibration-row-bytes", vibe.rowBytes, "bytes of a row's five fields")
        ->check(CLI::PositiveNumber)
        ->capture_default_str();
    serveCmd->add_option("--vibration-day-rows", vibe.caps.dayRows, "rows stored in 24 hours")
        ->check(CLI::NonNegativeNumber)
        ->capture_default_str();
    serveCmd->add_option("--vibration-day-mib", dayMib, "MiB stored in 24 hours")
        ->check(CLI::NonNegativeNumber)
        ->capture_default_str();
    serveCmd->add_option("--vibration-total-rows", vibe.caps.totalRows, "rows stored in all")
        ->check(CLI::NonNegativeNumber)
        ->capture_default_str();
    serveCmd->add_option("--vibration-total-mib", totalMib, "MiB stored in all")
        ->check(CLI::NonNegativeNumber)
        ->capture_default_str();
    serveCmd
        ->add_option("--vibration-retention-days", vibe.retentionDays,
                     "rows older than this are removed, hourly (0: kept)")
        ->check(CLI::NonNegativeNumber)
        ->capture_default_str();
    serveCmd->add_option("--trusted-proxy", vibe.trustedProxies,
                         "a balancer's address whose X-Forwarded-For names the client (repeat)");
    // Serve compares this text with "verified" and takes anything else as "all", so the membership
    // check is what turns a misspelt mode into an error.
    serveCmd
        ->add_option("--ranking", serve.ranking,
                     "verified: a score counts once its run's replay agrees; all: at once, "
                     "replayed afterwards")
        ->check(CLI::IsMember({"verified", "all"}))
        ->capture_default_str();
    serveCmd->add_option("--replayer", serve.replayer,
                         "the game binary that verifies runs (default: tsubaro beside this "
                         "executable, then PATH)");
    ReplaySettings& replays = serve.replays;
    // Held in seconds for the command line and turned into milliseconds by the callback. These
    // values replace whatever defaults ReplaySettings has, even when neither option is given.
    double replayDeadline = 20, replayLease = 60;
    uint64_t replayMib = replays.limits.memoryBytes >> 20;
    serveCmd->add_option("--replay-workers", replays.workers, "replays at once in this process")
        ->check(CLI::Range(1u, 256u))
        ->capture_default_str();
    serveCmd->add_option("--replay-deadline", replayDeadline, "seconds a replay may take")
        ->check(CLI::Range(0.01, 3600.0))
        ->capture_default_str();
    serveCmd->add_option("--replay-cpu-seconds", replays.limits.cpuSeconds, "CPU time of a replay")
        ->check(CLI::Range(1u, 3600u))
        ->capture_default_str();
    serveCmd
        ->add_option("--replay-runs-per-child", replays.limits.runsPerChild,
                     "runs a worker's replayer verifies before it is started again (0: a process "
                     "for each run)")
        ->check(CLI::Range(0u, 100000u))
        ->capture_default_str();
    serveCmd
        ->add_option("--replay-memory-mib", replayMib, "address space of a replay (0: no limit)")
        ->capture_default_str();
    serveCmd
        ->add_option("--replay-lease", replayLease,
                     "seconds after which a claimed replay whose process died is queued again")
        ->check(CLI::Range(0.1, 86400.0))
        ->capture_default_str();
    serveCmd
        ->add_option("--clock-tolerance", replays.judge.clockTolerance,
                     "share of the time between a run's ticket and its upload that its frames may "
                     "fall short of")
        ->check(CLI::Range(0.0, 1.0))
        ->capture_default_str();
    serveCmd
        ->add_option("--clock-slack", replays.judge.clockSlackSeconds,
                     "seconds its frames may fall short of that time besides")
        ->check(CLI::Range(0.0, 86400.0))
        ->capture_default_str();
    serveCmd
        ->add_option("--reaction-floor", replays.judge.reactionFloorSeconds,
                     "reactions faster than this many seconds are flagged for the operator")
        ->check(CLI::Range(0.0, 10.0))
        ->capture_default_str();
    // Runs once the serve options have been parsed, so it sees final values whatever their order
    // on the command line. It does the conversions that depend on a unit or on two options
    // together, and must run before Serve reads the settings.
    serveCmd->callback([&] {
        replays.limits.deadline = std::chrono::milliseconds(std::lround(replayDeadline * 1e3));
        // A lease that lapses while its replay still runs would hand the run to a second worker.
        replays.lease = std::max(std::chrono::milliseconds(std::lround(replayLease * 1e3)),
                                 replays.limits.deadline + std::chrono::seconds(10));
        // A limit of 0 stays 0 after the shift and so keeps its meaning of no limit.
        replays.limits.memoryBytes = replayMib << 20;
        vibe.caps.dayBytes = dayMib << 20;
        vibe.caps.totalBytes = totalMib << 20;
    });

    std::string adminDir, adminDatabase;
    auto* admin = app.add_subcommand("admin", "change or read the service's data");
    admin->add_option("--data-dir", adminDir, "the service's data directory")->required();
    admin->add_option("--database", adminDatabase,
                      "postgresql://... (default: SQLite in the data directory)");
    bool adminCreate = false;
    admin->add_flag("--create", adminCreate, "make the database when the folder holds none");
    admin->require_subcommand(1);
    // Shared by the positional arguments of all admin commands. That works because
    // require_subcommand(1) lets through one command per call, so no two of them write here.
    std::string a1, a2, season;
    auto* setSeason = admin->add_subcommand("set-season", "current season (or none)");
    setSeason->add_option("season", a1)->required();
    auto* setCredits = admin->add_subcommand("set-credits", "credits text from a file (- stdin)");
    setCredits->add_option("file", a1)->required();
    auto* setAppUrl = admin->add_subcommand("set-app-url", "store address per platform");
    setAppUrl->add_option("platform", a1, "android, iOS or \"\" (desktop)")->required();
    setAppUrl->add_option("url", a2)->required();
    auto* setImage = admin->add_subcommand("set-season-image", "the season's JPEG");
    setImage->add_option("file", a1)->required();
    // A season left empty is passed on as it is and stands for the current one.
    auto* listRanking = admin->add_subcommand("list-ranking", "the ranking of a season");
    listRanking->add_option("--season", season, "default: the current one");
    auto* exportRanking = admin->add_subcommand("export-ranking", "the ranking as CSV");
    exportRanking->add_option("--season", season, "default: the current one");
    auto* listVibrations = admin->add_subcommand("list-vibrations", "the collected vibrations");
    auto* exportVibrations = admin->add_subcommand("export-vibrations", "the vibrations as CSV");
    auto* renameTag = admin->add_subcommand("rename-tag", "rename a player");
    renameTag->add_option("old", a1)->required();
    renameTag->add_option("new", a2)->required();
    auto* removeTag = admin->add_subcommand("remove-tag", "remove a player and its scores");
    removeTag->add_option("tag", a1)->required();
    int runLimit = 100;
    auto* listRuns = admin->add_subcommand("list-runs", "the uploaded runs and their replays");
    listRuns->add_option("--limit", runLimit, "the newest this many (default 100)")
        ->check(CLI::Range(1, 1000000));
    auto* releaseKey = admin->add_subcommand(
        "release-key", "unbind a tag from its install (the next game to send a key binds it)");
    releaseKey->add_option("tag", a1)->required();
    auto* removeVibrations =
        admin->add_subcommand("remove-vibrations", "remove all vibrations, or the older ones");
    // Exists only for the check below; the removal itself looks at a1 alone.
    bool allVibrations = false;
    auto* allFlag = removeVibrations->add_flag("--all", allVibrations, "every row");
    // excludes() makes --all together with --before an error, so a1 stays empty whenever --all is
    // given.
    removeVibrations
        ->add_option("--before", a1, "rows received before this UTC date (YYYY-MM-DD[ HH:MM:SS])")
        ->excludes(allFlag);
    // An empty a1 is how --all reaches RemoveVibrations. Without this check a bare
    // remove-vibrations would look the same and delete every row; the exception stops it during
    // parsing, before any database is opened.
    removeVibrations->callback([&] {
        if (!allVibrations && a1.empty()) throw CLI::ValidationError("give --all or --before");
    });

    // This macro returns from main on a parse error or after --help. The callbacks above run
    // inside it, and their ValidationErrors are reported the same way.
    CLI11_PARSE(app, argc, argv);

    try {
        // A subcommand converts to true when it was the one given. Serve runs inside the try, so
        // its setup errors reach the handlers below.
        if (*serveCmd) return Serve(serve, stopSignals);

        // Comes before DataDir and OpenStorage, since a check made after them could find files
        // they had just created. --create skips it.
        if (!adminCreate) RequireService(adminDir, adminDatabase);
        DataDir dir(adminDir);
        const auto storage = OpenStorage(adminDatabase, dir.Database());
        // Opening the storage can migrate it, so an admin command may report migrations too. They
        // go to standard error to keep exported CSV on standard output clean of them.
        for (const auto& note : storage->MigrationNotes())
            fmt::print(stderr, "tsubaro-service admin: migration: {}\n", note);
        Admin ops(*storage);
        // One command per call, so the order of the tests does not matter. A new command needs
        // both its add_subcommand above and a branch here; without the branch it would do nothing
        // and still return 0.
        if (*setSeason)
            ops.SetSeason(a1);
        else if (*setCredits)
            ops.SetCredits(ReadInput(a1));
        else if (*setAppUrl)
            ops.SetAppUrl(a1, a2);
        else if (*setImage)
            ops.SetSeasonImage(ReadInput(a1));
        else if (*listRanking)
            fmt::print("{}", ops.ListRanking(season));
        else if (*exportRanking)
            fmt::print("{}", ops.ExportRankingCsv(season));
        else if (*listVibrations)
            fmt::print("{}", ops.ListVibrations());
        else if (*exportVibrations)
            fmt::print("{}", ops.ExportVibrationsCsv());
        else if (*renameTag)
            ops.RenameTag(a1, a2);
        else if (*removeTag)
            ops.RemoveTag(a1);
        else if (*releaseKey)
            ops.ReleaseKey(a1);
        else if (*listRuns) {
            // Runs are read through a store of their own, opened here because no other admin
            // command needs it. The store is null for a database in memory, which becomes an error
            // and not an empty list.
            const auto runs = OpenRunStore(adminDatabase, dir.Database());
            if (!runs) throw AdminError("a database in memory holds no runs");
            fmt::print("{}", Admin::ListRuns(*runs, runLimit));
        } else if (*removeVibrations)
            fmt::print("removed {} vibration rows\n", ops.RemoveVibrations(a1));
        return 0;
    } catch (const AdminError& e) {
        // Printed plainly to standard error and not sent through the log, since whoever typed the
        // command is there to read it.
        fmt::print(stderr, "tsubaro-service admin: {}\n", e.what());
        return 1;
    } catch (const SettingError& e) {
        log::Write(log::Level::Error, "fatal", e.what());
        // SettingError derives from std::runtime_error, so its handler must stay ahead of the
        // general one, or its separate exit code would be lost. The code lets a supervisor tell a
        // bad setting, which a restart won't cure, from other failures.
        return 2;
    } catch (const std::exception& e) {
        log::Write(log::Level::Error, "fatal", e.what());
        return 1;
    }
}
