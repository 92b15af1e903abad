/*
 * Runs the real server binary as a child process and talks to it over HTTP, so that tests see what
 * a client would see. The constructor of the server class forks, waits for the address line on the
 * child's stdout and splits it into host, port and path; the request methods all end in one
 * function that opens a new client per call. Stopping sends SIGTERM and reaps the child, and must
 * come before the data folder is removed. The body builders supply multipart input in two
 * dialects. The PostgreSQL part starts one cluster on first use and shares it for the rest of the
 * process.
 */
#include "support.h"

#include <fcntl.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include <gtest/gtest.h>
#include <httplib.h>
#include <pqxx/pqxx>

#include <crypto/crypto.h>

namespace brtest {

namespace fs = std::filesystem;

std::string sha256Hex(const std::string& s) { return crypto::sha256Hex(s); }
std::string randomHex(size_t bytes) { return crypto::secureRandomHex(bytes); }

// mkdtemp replaces the six X in place and creates the folder, so it needs a writable buffer with
// its own terminating zero. Removing the folder is up to the caller.
std::string makeTempDir(const std::string& prefix) {
    std::string tmpl = (fs::temp_directory_path() / (prefix + "XXXXXX")).string();
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    if (!mkdtemp(buf.data())) throw std::runtime_error("mkdtemp failed");
    return buf.data();
}

namespace {
// Every CR, LF, CR LF or LF CR becomes CR LF.
std::string normalise(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        char c = s[i];
        if (c == '\r' || c == '\n') {
            // A pair counts as one line end only when its two characters differ. "\n\r\n" is thus
            // LF CR and then a lone LF, and gives two CR LF; "\n\n" gives two as well.
            char other = c == '\r' ? '\n' : '\r';
            if (i + 1 < s.size() && s[i + 1] == other) ++i;
            out += "\r\n";
        } else {
            out.push_back(c);
        }
    }
    return out;
}
} // namespace

// Takes the first 40 of the 64 digits of a SHA-256, which makes 45 characters with the prefix.
// Fresh random digits go into the hash, so two bodies do not share a boundary.
std::string clientBoundary() { return "MPFD-" + crypto::sha256Hex("MultipartFormData" + randomHex(8)).substr(0, 40); }

std::string clientBody(const Fields& fields, const std::string& boundary) {
    std::string body = normalise("\r\n\r\n");
    for (size_t i = 0; i < fields.size(); ++i) {
        body += normalise("--" + boundary + "\r\n");
        body += normalise("Content-Disposition: form-data; name=\"" + fields[i].first + "\"\r\n\r\n");
        if (i + 1 < fields.size()) {
            body += normalise(fields[i].second + "\r\n");
        } else {
            // Once normalised, the value holds no CR or LF outside a CR LF pair, so dropping the
            // pairs drops all line ends: "a\nb" becomes "a\r\nb" and then "ab".
            std::string last = normalise(fields[i].second);
            std::string stripped;
            for (size_t k = 0; k < last.size(); ++k) {
                if (last[k] == '\r' && k + 1 < last.size() && last[k + 1] == '\n') { ++k; continue; }
                stripped.push_back(last[k]);
            }
            body += stripped;
        }
    }
    // This leading CR LF ends the last value, which was added without one. With no fields at all
    // the body is three CR LF and the closing delimiter.
    body += normalise("\r\n--" + boundary + "--\r\n");
    return body;
}

std::string standardBody(const Fields& fields, const std::string& boundary) {
    std::string body;
    for (const auto& [n, v] : fields)
        body += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + n + "\"\r\n\r\n" + v + "\r\n";
    body += "--" + boundary + "--\r\n";
    return body;
}

// A body that does not parse gives null instead of an exception, so a test can go on to report the
// status and text it got.
json Reply::j() const {
    try {
        return json::parse(body);
    } catch (...) {
        return json();
    }
}

Server::Server(const std::vector<std::string>& extraArgs, const std::string& dataDir) {
    dataDir_ = dataDir;
    if (dataDir_.empty()) {
        dataDir_ = makeTempDir("bloomreap-server-test-");
        // Only a folder made here is removed by the destructor. One passed in stays, so another
        // server can be started on the same data.
        ownDir_ = true;
    }
    int out[2];
    if (pipe(out) != 0) throw std::runtime_error("pipe failed");
    // Port 0 lets the kernel choose a free port, so servers can run side by side; the real number
    // is learnt from the first line of output.
    std::vector<std::string> args = {BLOOMREAP_SERVER_BINARY, "--port", "0", "--data", dataDir_};
    args.insert(args.end(), extraArgs.begin(), extraArgs.end());
    std::string errPath = dataDir_ + "/stderr.txt";
    pid_t parent = getpid();
    pid_ = fork();
    if (pid_ == 0) {
        // The server goes when the test process goes, however it ends.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        // If the parent died between fork and prctl, the death signal would never come. The child
        // then has a new parent, which this comparison notices.
        if (getppid() != parent) _exit(1);
        dup2(out[1], 1);
        int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        if (err >= 0) dup2(err, 2);
        close(out[0]);
        close(out[1]);
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        // Reached only when execv failed. _exit leaves out the exit handlers and stdio buffers
        // inherited from the test process, which would otherwise run or be flushed twice.
        _exit(127);
    }
    // The parent must give up its write end, or read would never report end of file when the child
    // dies early.
    close(out[1]);
    std::string line;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (line.find('\n') == std::string::npos) {
        // The remaining time is worked out anew for each round, so the 30 seconds cover the whole
        // wait even if the line arrives in pieces.
        int left = static_cast<int>(
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count());
        if (left <= 0) break;
        pollfd p{out[0], POLLIN, 0};
        if (poll(&p, 1, left) <= 0) break;
        char buf[256];
        ssize_t n = read(out[0], buf, sizeof buf);
        if (n <= 0) break;
        line.append(buf, static_cast<size_t>(n));
    }
    close(out[0]);
    if (line.find('\n') == std::string::npos) {
        // A constructor that throws gets no destructor call, so the child has to be stopped and
        // reaped here. Its stderr is read afterwards, when it is complete.
        stop(2000);
        std::ifstream e(errPath);
        std::stringstream ss;
        ss << e.rdbuf();
        throw std::runtime_error("server did not print its address; stderr: " + ss.str());
    }
    base_ = line.substr(0, line.find('\n'));
    // http://HOST:PORT/side/bloomreap/
    auto hostStart = base_.find("//") + 2;
    auto colon = base_.find(':', hostStart);
    auto slash = base_.find('/', colon);
    host_ = base_.substr(hostStart, colon - hostStart);
    port_ = std::stoi(base_.substr(colon + 1, slash - colon - 1));
    path_ = base_.substr(slash);
}

Server::~Server() {
    stop(20000);
    if (ownDir_) {
        std::error_code ec;
        fs::remove_all(dataDir_, ec);
    }
}

// Returns -1 when the child was already stopped, had to be killed after the timeout, or ended by a
// signal. Resetting pid_ makes a second call harmless: the number may by then belong to another
// process.
int Server::stop(int timeoutMs) {
    if (pid_ <= 0) return -1;
    kill(pid_, SIGTERM);
    int status = 0;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (true) {
        pid_t r = waitpid(pid_, &status, WNOHANG);
        if (r == pid_) break;
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid_, SIGKILL);
            waitpid(pid_, &status, 0);
            pid_ = -1;
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string Server::readLog() const {
    std::ifstream in(dataDir_ + "/server.log");
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

std::string Server::errorLines() const {
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    std::istringstream log(readLog());
    std::string line, out;
    while (std::getline(log, line))
        if (line.find("error") != std::string::npos || line.find("unavailable") != std::string::npos)
            out += "server log: " + line + "\n";
    return out;
}

Reply Server::request(const std::string& method, const std::string& pathAndQuery, const std::string& body,
                      const std::string& contentType) const {
    httplib::Client cli(host_, port_);
    cli.set_connection_timeout(10, 0);
    cli.set_read_timeout(30, 0);
    httplib::Headers headers = {{"MIME-Version", "1.0"}};
    // A target that begins with "/" is sent as it is; others are put behind the server's path, so
    // "line.php" becomes "/side/bloomreap/line.php".
    std::string target = pathAndQuery.rfind("/", 0) == 0 ? pathAndQuery : path_ + pathAndQuery;
    // A method not listed below leaves this empty result in place and is reported as status -1,
    // with nothing sent.
    httplib::Result r(nullptr, httplib::Error::Unknown);
    if (method == "GET") r = cli.Get(target, headers);
    else if (method == "HEAD") r = cli.Head(target, headers);
    else if (method == "POST") r = cli.Post(target, headers, body, contentType);
    else if (method == "PUT") r = cli.Put(target, headers, body, contentType);
    else if (method == "DELETE") r = cli.Delete(target, headers, body, contentType);
    else if (method == "OPTIONS") r = cli.Options(target, headers);
    Reply out;
    if (!r) {
        out.status = -1;
        return out;
    }
    out.status = r->status;
    out.body = r->body;
    for (const auto& [k, v] : r->headers) out.headers[k] = v;
    return out;
}

Reply Server::post(const std::string& endpoint, const Fields& fields) const {
    std::string b = clientBoundary();
    return postRaw(endpoint, clientBody(fields, b), "multipart/form-data; boundary=" + b);
}

Reply Server::postRaw(const std::string& endpoint, const std::string& body, const std::string& contentType) const {
    return request("POST", endpoint, body, contentType);
}

Reply Server::get(const std::string& pathAndQuery) const { return request("GET", pathAndQuery); }

// The arguments are wrapped in single quotes for the shell, so none may contain one. stderr is
// merged into out, which lets tests look for error messages there.
int admin(const std::vector<std::string>& args, std::string& out) {
    std::string cmd = std::string("'") + BLOOMREAP_SERVER_BINARY + "' admin";
    for (const auto& a : args) cmd += " '" + a + "'";
    cmd += " 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return -1;
    char buf[4096];
    out.clear();
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    int status = pclose(p);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

namespace {
int run(const std::string& cmd) {
    int status = std::system(cmd.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
} // namespace

PgCluster& PgCluster::instance() {
    static PgCluster c;
    return c;
}

// Each failure records its reason and returns with url_ still empty, which callers can test before
// they use the cluster.
PgCluster::PgCluster() {
    std::vector<std::string> bins;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator("/usr/lib/postgresql", ec))
        if (fs::exists(e.path() / "bin" / "initdb") && fs::exists(e.path() / "bin" / "pg_ctl"))
            bins.push_back((e.path() / "bin").string());
    if (bins.empty()) {
        why_ = "no PostgreSQL server binaries under /usr/lib/postgresql (apt-get install postgresql)";
        return;
    }
    // The paths are compared as text, and the last one wins: of 15 and 16, the binaries of 16 are
    // used.
    std::sort(bins.begin(), bins.end());
    bin_ = bins.back();
    std::string prefix = geteuid() == 0 ? "/usr/sbin/runuser -u postgres -- " : "";
    // Clusters left behind by test processes that were killed: stop and remove them.
    for (const auto& e : fs::directory_iterator(fs::temp_directory_path(), ec)) {
        if (e.path().filename().string().rfind("bloomreap-pg-", 0) != 0) continue;
        std::ifstream owner(e.path() / "owner.pid");
        pid_t pid = 0;
        // Signal 0 only asks whether the process exists. Anything but ESRCH, such as a lack of
        // permission, means that it may be alive; a folder with no readable owner.pid is left
        // alone too.
        if (!(owner >> pid) || pid <= 0 || kill(pid, 0) == 0 || errno != ESRCH) continue;
        run(prefix + bin_ + "/pg_ctl -D " + (e.path() / "data").string() + " -m immediate -w stop >/dev/null 2>&1");
        fs::remove_all(e.path(), ec);
    }
    dir_ = makeTempDir("bloomreap-pg-");
    std::ofstream(dir_ + "/owner.pid") << getpid() << "\n";
    if (geteuid() == 0) {
        // PostgreSQL refuses to run as root: run it as the postgres user.
        passwd* pw = getpwnam("postgres");
        if (!pw || access("/usr/sbin/runuser", X_OK) != 0) {
            why_ = "running as root without a postgres user or runuser";
            return;
        }
        // mkdtemp makes the folder accessible to its owner alone, so initdb, run as postgres,
        // could not write to it without this change.
        if (chown(dir_.c_str(), pw->pw_uid, pw->pw_gid) != 0) {
            why_ = "cannot hand the cluster folder to the postgres user";
            return;
        }
    }
    // Gives 20000 to 39999: process 45678 gets 25678. As listen_addresses is empty no TCP port is
    // opened, and the number merely becomes part of the socket's file name.
    port_ = 20000 + static_cast<int>(getpid() % 20000);
    if (run(prefix + bin_ + "/initdb -D " + dir_ + "/data -A trust -U postgres --no-sync >" + dir_ + "/initdb.log 2>&1") !=
        0) {
        why_ = "initdb failed (see " + dir_ + "/initdb.log)";
        return;
    }
    std::string opts = "-p " + std::to_string(port_) + " -k " + dir_ + " -c listen_addresses='' -c max_connections=200";
    if (run(prefix + bin_ + "/pg_ctl -D " + dir_ + "/data -l " + dir_ + "/postgres.log -w -o \"" + opts +
            "\" start >/dev/null 2>&1") != 0) {
        why_ = "pg_ctl start failed (see " + dir_ + "/postgres.log)";
        return;
    }
    started_ = true;
    url_ = "postgresql:///postgres?host=" + dir_ + "&port=" + std::to_string(port_) + "&user=postgres";
}

std::string PgCluster::createDatabase(const std::string& name) {
    pqxx::connection c(url_);
    // PostgreSQL refuses CREATE DATABASE and DROP DATABASE inside a transaction block, hence the
    // nontransaction.
    pqxx::nontransaction n(c);
    n.exec("DROP DATABASE IF EXISTS " + n.quote_name(name));
    n.exec("CREATE DATABASE " + n.quote_name(name));
    return "postgresql:///" + name + "?host=" + dir_ + "&port=" + std::to_string(port_) + "&user=postgres";
}

PgCluster::~PgCluster() {
    if (started_) {
        std::string prefix = geteuid() == 0 ? "/usr/sbin/runuser -u postgres -- " : "";
        run(prefix + bin_ + "/pg_ctl -D " + dir_ + "/data -m immediate -w stop >/dev/null 2>&1");
    }
    if (!dir_.empty()) {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
}

} // namespace brtest
