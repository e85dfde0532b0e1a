// SPDX-License-Identifier: GPL-2.0-or-later
// The true-colour art of the sample data: PNG files through the previews'
// encoder, and the clips through vpxenc run on a YUV4MPEG2 file of their
// frames (no shell: the program and its arguments are passed as they are).
#include "tools/sampledata/art_writer.h"

#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "tools/sampledata/twod_writer.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

constexpr const char* VPXENC = "vpxenc";

// Rounds to the nearest integer, then clamps to 0..255. For example, 255.6 rounds to 256 and is
// stored as 255.
uint8_t clamp_byte(double v) { return static_cast<uint8_t>(std::clamp(std::lround(v), 0L, 255L)); }

// Runs vpxenc on the stream into the output file: true when it succeeded.
bool run_vpxenc(const fs::path& input, const fs::path& output, std::string* error)
{
    // The strings are kept for the whole call because args holds pointers into them while vpxenc
    // is spawned.
    const std::string in = input.string(), out = output.string();
    // --debug keeps the output the same from run to run.
    const char* args[] = {VPXENC,          "--codec=vp8",    "--good",         "--cpu-used=4", "--passes=1",
                          "--end-usage=q", "--cq-level=10",  "--kf-max-dist=12", "--debug",    "-q",
                          "-o",            out.c_str(),      in.c_str(),       nullptr};
    pid_t pid = 0;
    // posix_spawnp looks vpxenc up on PATH and passes this process's environment on. It returns an
    // error number instead of setting errno, which is why spawned itself goes to strerror.
    const int spawned = posix_spawnp(&pid, VPXENC, nullptr, nullptr, const_cast<char* const*>(args), environ);
    if (spawned != 0) {
        *error = "cannot run vpxenc (install Debian's vpx-tools): " + std::string(std::strerror(spawned));
        return false;
    }
    int status = 0;
    // Success requires the child to exit normally with status 0; a child ended by a signal counts
    // as a failure.
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        *error = "vpxenc failed on " + in;
        return false;
    }
    return true;
}

// Encodes through temporary files next to the target, so the target appears only once renaming the
// finished WebM succeeds. For example, "a/b.webm" uses "a/b.y4m.tmp" and "a/b.webm.tmp". The
// stream is always removed afterwards, and the encoded file is removed when encoding or renaming
// fails.
bool write_clip(const art_clip& clip, const fs::path& dir, std::string* error)
{
    const fs::path target = dir / clip.path;
    const fs::path stream = fs::path(target).replace_extension(".y4m.tmp");
    const fs::path encoded = fs::path(target).replace_extension(".webm.tmp");
    if (!write_file_safely(stream, clip_y4m(clip), error)) return false;
    const bool ok = run_vpxenc(stream, encoded, error);
    std::error_code ec;
    fs::remove(stream, ec);
    if (ok) fs::rename(encoded, target, ec);
    if (ok && ec) *error = "cannot rename " + encoded.string();
    if (!ok || ec) fs::remove(encoded, ec);
    return ok && !ec;
}

} // namespace

// Builds a YUV4MPEG2 stream: the header, then for each RGBA frame a full-size luma plane followed
// by quarter-size U and V planes using BT.601 studio-range coefficients. For example, white (255,
// 255, 255) gives Y = 16 + 219.859 * 255 / 256, about 235, and U = V = 128.
std::vector<uint8_t> clip_y4m(const art_clip& clip)
{
    const int w = clip.width, h = clip.height;
    const std::string header = "YUV4MPEG2 W" + std::to_string(w) + " H" + std::to_string(h) + " F" +
                               std::to_string(clip.frames_per_second) + ":1 Ip A1:1 C420jpeg\n";
    std::vector<uint8_t> out(header.begin(), header.end());
    for (const std::vector<uint8_t>& rgba : clip.frames) {
        const std::string frame = "FRAME\n";
        out.insert(out.end(), frame.begin(), frame.end());
        auto channel = [&](int x, int y, int k) { return static_cast<double>(rgba[(static_cast<size_t>(y) * w + x) * 4 + k]); };
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                out.push_back(clamp_byte(16 + (65.738 * channel(x, y, 0) + 129.057 * channel(x, y, 1) + 25.064 * channel(x, y, 2)) / 256));
        std::vector<uint8_t> u, v;
        for (int y = 0; y < h; y += 2)
            for (int x = 0; x < w; x += 2) {
                double r = 0, g = 0, b = 0;
                int n = 0;
                // Each chroma sample averages its 2 x 2 block, and n counts only the pixels inside
                // the frame. For example, with width 5 the last block in a row covers one column,
                // so n is 2. Each chroma plane ends up with ceil(w / 2) * ceil(h / 2) samples.
                for (int j = y; j < std::min(y + 2, h); ++j)
                    for (int i = x; i < std::min(x + 2, w); ++i, ++n) {
                        r += channel(i, j, 0);
                        g += channel(i, j, 1);
                        b += channel(i, j, 2);
                    }
                r /= n;
                g /= n;
                b /= n;
                u.push_back(clamp_byte(128 + (-37.945 * r - 74.494 * g + 112.439 * b) / 256));
                v.push_back(clamp_byte(128 + (112.439 * r - 94.154 * g - 18.285 * b) / 256));
            }
        out.insert(out.end(), u.begin(), u.end());
        out.insert(out.end(), v.begin(), v.end());
    }
    return out;
}

bool write_true_colour_art(const data_context&, const fs::path& dir, std::string* error)
{
    // The sky pictures come first, then the menu pictures, then the opponent clips. Writing stops
    // at the first failure, leaving its message in error.
    std::vector<art_picture> pictures = sky_art_pictures();
    for (art_picture& p : menu_art_pictures()) pictures.push_back(std::move(p));
    std::error_code ec;
    for (const art_picture& p : pictures) {
        fs::create_directories((dir / p.path).parent_path(), ec);
        if (!write_file_safely(dir / p.path, rgba_png(p.width, p.height, p.rgba), error)) return false;
    }
    for (const art_clip& clip : opponent_art_clips()) {
        fs::create_directories((dir / clip.path).parent_path(), ec);
        if (!write_clip(clip, dir, error)) return false;
    }
    return true;
}
