// kelvo export-web: a folder that plays the game in a browser from any static web server.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "cli/CommandSystem.h"
#include "cli/Commands.h"
#include "platform/Files.h"
#include "platform/Fonts.h"
#include "platform/GamePack.h"
#include "platform/Paths.h"

namespace kelvo::cli {
namespace {

namespace fs = std::filesystem;

// The files of the web player, built by scripts/build-web.sh.
const char* const kWebPlayerFiles[] = {"kelvo.js", "kelvo.wasm", "index.html"};
constexpr const char* kPackName = "game.kelvopack";
// The largest file taken into a pack.
constexpr uintmax_t kMaxPackedFileBytes = uintmax_t{64} << 20;

// The folder of the web player: web/ beside the program, or in the program directory.
std::string FindWebPlayer(const std::string& programDir) {
  for (const std::string& dir :
       {ToPosixPath(ExecutableDir()) + "/web", ToPosixPath(programDir) + "/web"}) {
    bool complete = true;
    for (const char* file : kWebPlayerFiles)
      complete = complete && fs::is_regular_file(dir + "/" + file);
    if (complete) return dir;
  }
  return {};
}

struct TPackBuilder {
  std::vector<TPackEntry> Entries;
  uintmax_t Bytes = 0;

  // Adds the file at `host` as `path`; what cannot be read is told and left out.
  void AddFile(const fs::path& host, const std::string& path) {
    if (!PackPathAllowed(path)) {
      std::fprintf(stderr, "kelvo export-web: left out (a name the browser cannot hold): %s\n",
                   host.string().c_str());
      return;
    }
    std::optional<std::string> bytes =
        ReadFileBytes(FromPosixPath(host.string()), kMaxPackedFileBytes);
    if (!bytes) {
      std::fprintf(stderr, "kelvo export-web: left out (cannot be read, or over 64 MiB): %s\n",
                   host.string().c_str());
      return;
    }
    Bytes += bytes->size();
    Entries.push_back({path, std::move(*bytes)});
  }

  // Adds every regular file below `folder` under `prefix`. Links are not followed (a link
  // could lead out of the folder), and class caches (Temp) and module libraries (which a
  // browser cannot load) stay out.
  void AddFolder(const fs::path& folder, const std::string& prefix) {
    std::error_code ec;
    fs::recursive_directory_iterator it(folder, fs::directory_options::none, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
      const fs::directory_entry& entry = *it;
      const std::string name = entry.path().filename().string();
      if (entry.is_symlink(ec)) {
        std::fprintf(stderr, "kelvo export-web: left out (a link): %s\n",
                     entry.path().string().c_str());
        continue;
      }
      if (entry.is_directory(ec)) {
        if (name == "Temp") it.disable_recursion_pending();
        continue;
      }
      if (!entry.is_regular_file(ec) || entry.path().extension() == ".so") continue;
      AddFile(entry.path(), prefix + fs::relative(entry.path(), folder, ec).generic_string());
    }
  }
};

bool WriteWhole(const fs::path& file, const std::string& bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out.flush());
}

}  // namespace

int RunExportWeb(const TOptions& options, const char* game, const char* outDir) {
  const std::string programDir = ProgramDirOf(options);
  const std::string player = FindWebPlayer(programDir);
  if (player.empty()) {
    std::fputs(
        "kelvo export-web: the web player is not built: run scripts/build-web.sh, "
        "which puts it in build/web/ beside kelvo\n",
        stderr);
    return 2;
  }
  // The game's folder, and the page to open when a page was named.
  const fs::path programHost = ToPosixPath(programDir);
  const fs::path source = game ? fs::absolute(game) : programHost / "Usr" / "default.kelvoprj";
  std::error_code ec;
  if (!fs::is_regular_file(source, ec)) {
    std::fprintf(stderr, "kelvo export-web: %s: no such page or project\n",
                 source.string().c_str());
    return 2;
  }
  const bool isProject = source.extension() == ".kelvoprj";

  TPackBuilder pack;
  pack.AddFolder(programHost / "kernel", "kernel/");
  if (fs::is_regular_file(programHost / "tones.wdt", ec))
    pack.AddFile(programHost / "tones.wdt", "tones.wdt");
  // The game's folder becomes the program directory's Usr; a page is opened by name, a
  // project as the default project.
  pack.AddFolder(source.parent_path(), "Usr/");
  if (isProject && source.filename() != "default.kelvoprj")
    pack.AddFile(source, "Usr/default.kelvoprj");
  if (!isProject) pack.Entries.push_back({"start.txt", "Usr/" + source.filename().string() + "\n"});
  // The default face's font, where the web player looks for installed fonts.
  const std::string font = FontFileOf("");
  if (fs::is_regular_file(font, ec))
    pack.AddFile(font, "fonts/" + fs::path(font).filename().string());
  else
    std::fprintf(stderr, "kelvo export-web: %s is not installed: the game shows no text\n",
                 font.c_str());

  const fs::path out = fs::absolute(outDir);
  fs::create_directories(out, ec);
  if (!fs::is_directory(out, ec)) {
    std::fprintf(stderr, "kelvo export-web: cannot make the folder %s\n", out.string().c_str());
    return 2;
  }
  uintmax_t total = 0;
  for (const char* file : kWebPlayerFiles) {
    fs::copy_file(fs::path(player) / file, out / file, fs::copy_options::overwrite_existing, ec);
    if (ec) {
      std::fprintf(stderr, "kelvo export-web: cannot write %s: %s\n", (out / file).string().c_str(),
                   ec.message().c_str());
      return 2;
    }
    total += fs::file_size(out / file, ec);
  }
  const std::string packed = WriteGamePack(pack.Entries);
  if (!WriteWhole(out / kPackName, packed)) {
    std::fprintf(stderr, "kelvo export-web: cannot write %s\n", (out / kPackName).string().c_str());
    return 2;
  }
  total += packed.size();
  std::printf("%s: %zu files packed; the page is %.1f MB in all\n", out.string().c_str(),
              pack.Entries.size(), static_cast<double>(total) / (1024.0 * 1024.0));
  return 0;
}

}  // namespace kelvo::cli
