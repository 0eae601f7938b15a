#include "ApacheCameras.h"

#include <openssl/evp.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace orv::lab {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

std::string Hash(const EVP_MD* md, const std::string& text) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(text.data(), text.size(), digest, &length, md, nullptr);
  return std::string(reinterpret_cast<const char*>(digest), length);
}

std::string Hex(const std::string& bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

std::string Base64(const std::string& bytes) {
  std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
  const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
  out.resize(static_cast<size_t>(n));
  return out;
}

const char* const kModules[] = {"mpm_prefork", "authz_core",  "authz_user", "authn_core", "authn_file",
                                "auth_basic",  "auth_digest", "cgi",        "env",        "ssl"};

}  // namespace

ApacheCameras::~ApacheCameras() {
  Stop();
  if (!dir_.empty()) {
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }
}

bool ApacheCameras::Installed() { return ::access(kApache2, X_OK) == 0; }

bool ApacheCameras::Start(NetLab::Network& net, const std::vector<ApacheCamera>& cameras, const std::string& user,
                          const std::string& password, std::string* error) {
  net_ = &net;
  // One server stands for several cameras, each of its own MAC, as real ones are: the PC's
  // neighbour table knows each address by the MAC its camera names (the link takes frames
  // for any MAC), so the check of a claimed MAC against the link sees the camera's own.
  for (const ApacheCamera& c : cameras)
    if (RunProgram({"ip", "neigh", "replace", c.address, "lladdr", c.mac, "dev", net.pc_if, "nud", "permanent"}) != 0) {
      *error = "cannot give " + c.address + " the MAC " + c.mac;
      return false;
    }
  char pattern[] = "/tmp/orvandel-apache-XXXXXX";
  if (!::mkdtemp(pattern)) {
    *error = "cannot make a folder for apache";
    return false;
  }
  dir_ = pattern;
  // The workers run as nobody: they read the scripts and the account files.
  ::chmod(dir_.c_str(), 0755);
  const fs::path dir(dir_);
  const fs::path www = dir / "www";
  std::error_code failed;
  // The source tree's own path: __FILE__ may be relative to the build directory (ccache).
  fs::copy(fs::path(ORVANDEL_SOURCE_DIR) / "tests" / "lab" / "www", www, fs::copy_options::recursive, failed);
  if (failed) {
    *error = "cannot copy tests/lab/www: " + failed.message();
    return false;
  }
  for (const auto& entry : fs::recursive_directory_iterator(www))
    if (entry.is_directory()) ::chmod(entry.path().c_str(), 0755);
  // htdigest's line: user:realm:MD5(user:realm:password); htpasswd's {SHA} form.
  std::ofstream(dir / "digest") << user << ":camera:" << Hex(Hash(EVP_md5(), user + ":camera:" + password)) << "\n";
  std::ofstream(dir / "basic") << user << ":{SHA}" << Base64(Hash(EVP_sha1(), password)) << "\n";
  ::chmod((dir / "digest").c_str(), 0644);
  ::chmod((dir / "basic").c_str(), 0644);

  std::ofstream conf(dir / "apache.conf");
  conf << "ServerRoot " << dir_ << "\nPidFile " << dir_ << "/apache.pid\nDefaultRuntimeDir " << dir_
       << "\nMutex file:" << dir_ << " default\nServerName camera.lab\nUser nobody\nGroup nogroup\n"
       << "LogLevel notice\nTimeout 10\nStartServers 2\nMinSpareServers 1\nMaxSpareServers 4\n"
       << "MaxRequestWorkers 8\n";
  for (const char* module : kModules)
    conf << "LoadModule " << module << "_module /usr/lib/apache2/modules/mod_" << module << ".so\n";
  // Where a request came, over what, what it asked, the answer, the bytes it brought and the
  // Authorization header as it was sent.
  conf << "LogFormat \"%A:%p %{SSL_PROTOCOL}x %m %U%q %>s %I \\\"%{Authorization}i\\\"\" camera\n"
       << "CustomLog " << dir_ << "/access.log camera\n";
  for (const ApacheCamera& c : cameras) {
    const std::string where = c.address + ":" + std::to_string(c.port);
    conf << "Listen " << where << (c.tls ? " https" : "") << "\n<VirtualHost " << where << ">\n"
         << "  DocumentRoot " << www.string() << "\n  SetEnv CAMERA_MAC " << c.mac << "\n  SetEnv CAMERA_SERIAL "
         << c.serial << "\n";
    if (c.tls)
      conf << "  SSLEngine on\n  SSLCertificateFile " << dir_ << "/cert.pem\n  SSLCertificateKeyFile " << dir_
           << "/key.pem\n";
    conf << "  <Directory " << www.string() << ">\n    Options +ExecCGI\n    SetHandler cgi-script\n"
         << "    AuthName camera\n";
    if (c.digest)
      conf << "    AuthType Digest\n    AuthDigestProvider file\n    AuthUserFile " << dir_ << "/digest\n";
    else
      conf << "    AuthType Basic\n    AuthBasicProvider file\n    AuthUserFile " << dir_ << "/basic\n";
    conf << "    Require valid-user\n  </Directory>\n</VirtualHost>\n";
  }
  conf.close();
  if (!conf) {
    *error = "cannot write " + (dir / "apache.conf").string();
    return false;
  }
  return MakeCertificate(error) && Launch(error);
}

bool ApacheCameras::MakeCertificate(std::string* error) {
  ++generation_;
  const std::string log = dir_ + "/openssl.log";
  const int status = RunProgram(
      {"openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256", "-nodes", "-days", "30",
       "-subj", "/CN=camera-" + std::to_string(generation_), "-keyout", dir_ + "/key.pem", "-out", dir_ + "/cert.pem"},
      nullptr, log);
  if (status != 0) {
    *error = "openssl req failed: " + ReadFileText(log);
    return false;
  }
  return true;
}

bool ApacheCameras::Launch(std::string* error) {
  // Each start its own error log, so that its ready line is its own.
  const std::string error_log = dir_ + "/error-" + std::to_string(++launches_) + ".log";
  {
    std::ifstream in(dir_ + "/apache.conf");
    std::stringstream text;
    text << in.rdbuf();
    std::string conf = text.str();
    const size_t at = conf.find("ErrorLog ");
    if (at != std::string::npos) conf.erase(at, conf.find('\n', at) + 1 - at);
    conf.insert(0, "ErrorLog " + error_log + "\n");
    std::ofstream(dir_ + "/apache.conf") << conf;
  }
  // A session of its own: on its way out apache signals its whole process group.
  pid_ = SpawnChild({"setsid", "ip", "netns", "exec", net_->ns, kApache2, "-D", "FOREGROUND", "-d", dir_, "-f",
                     dir_ + "/apache.conf"},
                    -1, dir_ + "/stderr.log");
  if (pid_ <= 0) {
    *error = "cannot start apache2";
    return false;
  }
  const auto deadline = Clock::now() + std::chrono::seconds(20);
  while (Clock::now() < deadline) {
    if (ReadFileText(error_log).find("resuming normal operations") != std::string::npos) return true;
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  *error = "apache2 did not start: " + ReadFileText(dir_ + "/stderr.log") + ReadFileText(error_log);
  Stop();
  return false;
}

bool ApacheCameras::Restart(bool new_key, std::string* error) {
  Stop();
  return (!new_key || MakeCertificate(error)) && Launch(error);
}

void ApacheCameras::Stop() {
  if (pid_ <= 0) return;
  // The parent stops its workers before it ends.
  ::kill(pid_, SIGTERM);
  const auto deadline = Clock::now() + std::chrono::seconds(10);
  int status = 0;
  while (::waitpid(pid_, &status, WNOHANG) == 0) {
    if (Clock::now() > deadline) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, &status, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  pid_ = -1;
}

std::vector<ApacheRequest> ApacheCameras::Requests() const {
  std::vector<ApacheRequest> out;
  std::istringstream lines(ReadFileText(dir_ + "/access.log"));
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    ApacheRequest r;
    std::string protocol;
    fields >> r.camera >> protocol >> r.method >> r.target >> r.status >> r.received;
    r.tls = protocol != "-";
    const size_t open = line.find(" \"");
    if (open != std::string::npos && line.size() > open + 3)
      r.authorization = line.substr(open + 2, line.size() - open - 3);
    if (r.authorization == "-") r.authorization.clear();
    out.push_back(r);
  }
  return out;
}

}  // namespace orv::lab
