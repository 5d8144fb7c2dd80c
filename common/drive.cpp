// Folder checks of the data-directory dialog.
#include "common/drive.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

#include "platform/sys/cp949.h"
#include "platform/sys/ini.h"
#include "common/files.h"
#include "common/globals.h"
#include "common/mru.h"

namespace kv::common {
namespace {

// Outcome of the last VALIDDRIVE, read through ERRORLEVEL; 0 before any call.
int errorLevel = 0;

int DosCode(int err) {
  switch (err) {
    case ENOENT:
    case ENOTDIR:
    case ENAMETOOLONG:
      return 3;
    case EACCES:
    case EPERM:
      return 5;
    case EROFS:
      return 19;
    case ENXIO:
    case ENODEV:
    case ENOMEDIUM:
      return 21;
    case EIO:
    case ENOSPC:
    case EDQUOT:
      return 29;
    default:
      // Any errno not listed above, for example EMFILE, maps to 15.
      return 15;
  }
}

}  // namespace

int ERRORLEVEL() { return errorLevel; }

bool VALIDDRIVE(const std::string& cFolder) {
  std::string folder = kv::sys::NativeName(cFolder);
  // The second name carries the process id, for example "TEMP____.4242". O_EXCL makes the open
  // fail rather than open a file that already exists.
  for (std::string probe : {folder + "TEMP____.$$$", folder + "TEMP____." + std::to_string(getpid())}) {
    int fd = open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
      if (errno == EEXIST) continue;  // someone's file of that name: leave it and try our own name
      errorLevel = DosCode(errno);
      return false;
    }
    close(fd);
    unlink(probe.c_str());
    errorLevel = 0;
    return true;
  }
  // Reached only when both probe names already exist.
  errorLevel = 5;
  return false;
}

int DISKERRORMSG(int nCode) {
  switch (nCode) {
    case 0:
      return 0;
    case 5:
    case 19:
      return 51;
    case 3:
    case 21:
      return 52;
    case 29:
      return 53;
    default:
      return 50;
  }
}

int ISDRIVECHECK(std::string& cFolder) {
  cFolder = kv::sys::Trim(cFolder);
  // A relative name such as "data/" is refused with 50 without any probe.
  if (cFolder.empty() || cFolder.front() != '/') return 50;
  // " /data " is trimmed and becomes "/data/" for the caller too.
  if (cFolder.back() != '/') cFolder += '/';
  return VALIDDRIVE(cFolder) ? 0 : DISKERRORMSG(ERRORLEVEL());
}

std::string WORKDIRPROPOSAL(bool lChildActive, const TMru& oMru) {
  std::string folder = NOW_DRIVE;
  if (!lChildActive && oMru.Count() > 0) folder = FILEPARTS(oMru.Name(0), 3);
  return CPATHNOSLASH(folder);
}

void WORKDIRAPPLY(const std::string& cFolder) {
  NOW_DRIVE = kv::sys::Trim(cFolder);
  // An empty or all-blank folder becomes "/".
  if (NOW_DRIVE.empty() || NOW_DRIVE.back() != '/') NOW_DRIVE += '/';
  CLAIMWORKFOLDERS();  // work files go to the new data folder from now on
}

}  // namespace kv::common
