/*
 * Turns errno values and GLib errors into the core's Error text. A GLib error is first mapped back
 * to an errno value according to its domain, so that the same failure reads alike whether it came
 * from a system call or through GLib. Where no errno value fits, GLib's own message is kept.
 */
#include "platform/linux/system/os_error.h"

#include <cerrno>
#include <string>

namespace keymoor::platform::gtk {
namespace {

// GLib reports spawn and file failures in its own codes; each stands for one errno value.
int spawn_errno(int code) {
  switch (code) {
    case G_SPAWN_ERROR_ACCES: return EACCES;
    case G_SPAWN_ERROR_PERM: return EPERM;
    case G_SPAWN_ERROR_TOO_BIG: return E2BIG;
    case G_SPAWN_ERROR_NOEXEC: return ENOEXEC;
    case G_SPAWN_ERROR_NAMETOOLONG: return ENAMETOOLONG;
    case G_SPAWN_ERROR_NOENT: return ENOENT;
    case G_SPAWN_ERROR_NOMEM: return ENOMEM;
    case G_SPAWN_ERROR_NOTDIR: return ENOTDIR;
    case G_SPAWN_ERROR_LOOP: return ELOOP;
    case G_SPAWN_ERROR_TXTBUSY: return ETXTBSY;
    case G_SPAWN_ERROR_IO: return EIO;
    case G_SPAWN_ERROR_NFILE: return ENFILE;
    case G_SPAWN_ERROR_MFILE: return EMFILE;
    case G_SPAWN_ERROR_INVAL: return EINVAL;
    case G_SPAWN_ERROR_ISDIR: return EISDIR;
    case G_SPAWN_ERROR_LIBBAD: return ELIBBAD;
    // 0 means no errno counterpart, as for the general G_SPAWN_ERROR_FAILED; take_error then falls
    // back to the message.
    default: return 0;
  }
}

// Kept apart from spawn_errno because the two domains number their codes independently: the same
// integer means different failures in each.
int file_errno(int code) {
  switch (code) {
    case G_FILE_ERROR_EXIST: return EEXIST;
    case G_FILE_ERROR_ISDIR: return EISDIR;
    case G_FILE_ERROR_ACCES: return EACCES;
    case G_FILE_ERROR_NAMETOOLONG: return ENAMETOOLONG;
    case G_FILE_ERROR_NOENT: return ENOENT;
    case G_FILE_ERROR_NOTDIR: return ENOTDIR;
    case G_FILE_ERROR_NXIO: return ENXIO;
    case G_FILE_ERROR_NODEV: return ENODEV;
    case G_FILE_ERROR_ROFS: return EROFS;
    case G_FILE_ERROR_TXTBSY: return ETXTBSY;
    case G_FILE_ERROR_FAULT: return EFAULT;
    case G_FILE_ERROR_LOOP: return ELOOP;
    case G_FILE_ERROR_NOSPC: return ENOSPC;
    case G_FILE_ERROR_NOMEM: return ENOMEM;
    case G_FILE_ERROR_MFILE: return EMFILE;
    case G_FILE_ERROR_NFILE: return ENFILE;
    case G_FILE_ERROR_BADF: return EBADF;
    case G_FILE_ERROR_INVAL: return EINVAL;
    case G_FILE_ERROR_PIPE: return EPIPE;
    case G_FILE_ERROR_AGAIN: return EAGAIN;
    case G_FILE_ERROR_INTR: return EINTR;
    case G_FILE_ERROR_IO: return EIO;
    case G_FILE_ERROR_PERM: return EPERM;
    case G_FILE_ERROR_NOSYS: return ENOSYS;
    default: return 0;
  }
}

}  // namespace

Error error_from_errno(int code) {
  // In an English locale ENOENT, which is 2 on Linux, gives "No such file or directory (os error
  // 2)".
  return Error{std::string(g_strerror(code)) + " (os error " + std::to_string(code) + ")"};
}

Error take_error(GError* error) {
  // A call may fail without setting an error; this still yields a text, and there is nothing to
  // free.
  if (error == nullptr) return Error{"unknown error"};
  int code = 0;
  // The domain decides which table applies; an error of another domain leaves the code at 0.
  if (error->domain == G_SPAWN_ERROR) code = spawn_errno(error->code);
  if (error->domain == G_FILE_ERROR) code = file_errno(error->code);
  // Must come before the free below, as the fallback reads the message owned by the GError. The
  // caller's pointer dangles after this call.
  Error translated = code != 0 ? error_from_errno(code) : Error{error->message};
  g_error_free(error);
  return translated;
}

}  // namespace keymoor::platform::gtk
