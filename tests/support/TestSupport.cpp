#include "TestSupport.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <algorithm>
#include <random>

namespace rqtest {

std::string TempDir(const std::string& tag) {
    namespace fs = std::filesystem;
    static std::mt19937 rng(std::random_device{}());
    fs::path p = fs::temp_directory_path() / ("rq-" + tag + "-" + std::to_string(rng()));
    fs::create_directories(p);
    return p.string();
}

std::vector<unsigned char> ReadBytes(const std::string& path) {
    std::vector<unsigned char> out;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return out;
    unsigned char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.insert(out.end(), buf, buf + n);
    std::fclose(f);
    return out;
}

bool WriteBytes(const std::string& path, const std::vector<unsigned char>& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

std::vector<std::string> ListDir(const std::string& dir) {
    namespace fs = std::filesystem;
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir, ec)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

bool MakeDir(const std::string& dir) {
    std::error_code ec;
    return std::filesystem::create_directories(dir, ec);
}

void RemoveTree(const std::string& dir) {
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}

std::string SharedIr(const std::string& name) {
    std::string p = std::string(RQ_SHARED_IR_DIR) + "/" + name;
    FILE* f = std::fopen(p.c_str(), "rb");
    if (!f) return "";
    std::fclose(f);
    return p;
}

std::vector<unsigned char> PcmWave16(const std::vector<std::vector<double>>& channels, int rate) {
    const auto put = [](std::vector<unsigned char>& b, unsigned v, int bytes) {
        for (int k = 0; k < bytes; ++k)
            b.push_back(static_cast<unsigned char>((v >> (8 * k)) & 0xFF));
    };
    const unsigned ch = static_cast<unsigned>(channels.size());
    const std::size_t frames = channels.empty() ? 0 : channels[0].size();
    const unsigned data = static_cast<unsigned>(frames * ch * 2);
    std::vector<unsigned char> b;
    const auto id = [&b](const char* s) { b.insert(b.end(), s, s + 4); };
    id("RIFF");
    put(b, 36 + data, 4);
    id("WAVE");
    id("fmt ");
    put(b, 16, 4);
    put(b, 1, 2);
    put(b, ch, 2);
    put(b, static_cast<unsigned>(rate), 4);
    put(b, static_cast<unsigned>(rate) * ch * 2, 4);
    put(b, ch * 2, 2);
    put(b, 16, 2);
    id("data");
    put(b, data, 4);
    for (std::size_t i = 0; i < frames; ++i)
        for (const std::vector<double>& c : channels) {
            const long v = std::clamp(std::lround(c[i]), -32768L, 32767L);
            put(b, static_cast<unsigned>(v) & 0xFFFF, 2);
        }
    return b;
}

}  // namespace rqtest
