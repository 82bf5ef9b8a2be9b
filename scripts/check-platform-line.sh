#!/usr/bin/env bash
# Keeps the platform line where the layout says it is. Run by the unit tests.
#
#   check-platform-line.sh includes SRC_DIR   the core, the bridge and the platform interfaces
#                                             include only C++ and POSIX headers, two portable
#                                             libraries and each other, and call nothing that is
#                                             Linux's own
#   check-platform-line.sh layers SRC_DIR     every include of ours points the way the layers
#                                             depend on each other (docs/architecture.md)
#   check-platform-line.sh links EXECUTABLE   the program loads no toolkit, web view or X library
set -euo pipefail

# The C++20 standard library.
cxx_headers=(algorithm any array atomic barrier bit bitset cassert cctype cerrno cfenv cfloat
  charconv chrono cinttypes climits clocale cmath codecvt compare complex concepts
  condition_variable coroutine csetjmp csignal cstdarg cstddef cstdint cstdio cstdlib cstring
  ctime cuchar cwchar cwctype deque exception execution filesystem format forward_list fstream
  functional future initializer_list iomanip ios iosfwd iostream istream iterator latch limits
  list locale map memory memory_resource mutex new numbers numeric optional ostream queue random
  ranges ratio regex scoped_allocator semaphore set shared_mutex source_location span sstream
  stack stdexcept stop_token streambuf string string_view syncstream system_error thread tuple
  type_traits typeindex typeinfo unordered_map unordered_set utility valarray variant vector
  version)
# POSIX.1-2017 (Base Definitions, headers).
posix_headers=(aio.h arpa/inet.h assert.h complex.h cpio.h ctype.h dirent.h dlfcn.h errno.h
  fcntl.h fenv.h float.h fmtmsg.h fnmatch.h ftw.h glob.h grp.h iconv.h inttypes.h iso646.h
  langinfo.h libgen.h limits.h locale.h math.h monetary.h mqueue.h ndbm.h net/if.h netdb.h
  netinet/in.h netinet/tcp.h nl_types.h poll.h pthread.h pwd.h regex.h sched.h search.h
  semaphore.h setjmp.h signal.h spawn.h stdarg.h stdbool.h stddef.h stdint.h stdio.h stdlib.h
  string.h strings.h sys/ipc.h sys/mman.h sys/msg.h sys/resource.h sys/select.h sys/sem.h
  sys/shm.h sys/socket.h sys/stat.h sys/statvfs.h sys/time.h sys/times.h sys/types.h sys/uio.h
  sys/un.h sys/utsname.h sys/wait.h syslog.h tar.h termios.h tgmath.h time.h ulimit.h unistd.h
  utime.h utmpx.h wchar.h wctype.h wordexp.h)
# Portable libraries the core builds on everywhere: JSON, and ICU for Unicode character classes.
library_headers='^(nlohmann/json\.hpp|unicode/[a-z0-9_]+\.h)$'
# Calls, flags and files that exist only on Linux (or only in GNU's C library).
linux_only='memfd_create|MAP_POPULATE|MADV_POPULATE|pipe2|dup3|accept4|O_PATH|O_TMPFILE|epoll_|inotify_|fanotify_|signalfd|eventfd|timerfd|prctl|splice\(|sendfile|copy_file_range|getrandom|syscall\(|/proc/|__linux__|_GNU_SOURCE|F_OFD_'

check_includes() {
  local src=$1 failed=0 file line header
  local -A allowed=()
  for header in "${cxx_headers[@]}" "${posix_headers[@]}"; do allowed[$header]=1; done

  # The core, the bridge's native half, and the interfaces they reach the platform through
  # (src/platform/*.h, not the backends).
  local files
  shopt -s nullglob
  files=("$src"/core/*.h "$src"/core/*.cpp "$src"/bridge/*.h "$src"/bridge/*.cpp "$src"/platform/*.h)
  shopt -u nullglob
  local found
  while IFS= read -r found; do
    file=${found%%:*}
    line=${found#*:}
    if [[ $line =~ \<([^>]+)\> ]]; then
      header=${BASH_REMATCH[1]}
      [[ -n ${allowed[$header]:-} || $header =~ $library_headers ]] && continue
    elif [[ $line =~ \"([^\"]+)\" ]]; then
      header=${BASH_REMATCH[1]}
      [[ $header =~ ^(core|bridge|platform)/[a-z0-9_]+\.h$ ]] && continue
    else
      header=$line
    fi
    echo "${file#"$src"/}: includes $header, which is neither C++, POSIX nor ours" >&2
    failed=1
  done < <(grep -HE '^[[:space:]]*#[[:space:]]*include' "${files[@]}")
  if grep -HnE "$linux_only" "${files[@]}" | sed "s|^$src/||; s|\$| (Linux only)|" >&2; then
    failed=1
  fi
  return $failed
}

# The folders of ours that each layer may include. The core and the bridge stand on their own;
# a platform backend implements the interfaces of the core and of the bridge; App wires all
# three together. Nothing points back.
declare -A may_include=(
  [core]='core'
  [bridge]='bridge'
  [platform]='platform core bridge'
  [app]='app platform core bridge'
)

check_layers() {
  local src=$1 failed=0 found file line layer target
  while IFS= read -r found; do
    file=${found%%:*}
    line=${found#*:}
    layer=${file#"$src"/}
    layer=${layer%%/*}
    if [[ ! $line =~ \"([a-z_]+)/[^\"]+\" ]]; then
      echo "${file#"$src"/}: $line names no layer; include ours as \"LAYER/file.h\"" >&2
      failed=1
      continue
    fi
    target=${BASH_REMATCH[1]}
    [[ " ${may_include[$layer]:-} " == *" $target "* ]] && continue
    echo "${file#"$src"/}: includes \"${line#*\"}, but $layer must not depend on $target" >&2
    failed=1
  done < <(grep -rHE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' \
    "$src"/core "$src"/bridge "$src"/platform "$src"/app)
  return $failed
}

check_links() {
  local executable=$1 needed
  needed=$(LC_ALL=C readelf -d "$executable" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
  if [[ -z $needed ]]; then
    echo "$executable: no shared libraries listed (not a dynamic executable?)" >&2
    return 1
  fi
  if grep -E '^lib(gtk|gdk|webkit|javascriptcore|soup|X|xcb|cairo|pango|atk)' <<<"$needed" >&2; then
    echo "$executable: loads the desktop libraries above" >&2
    return 1
  fi
}

case "${1:-}" in
  includes) check_includes "$2" ;;
  layers) check_layers "$2" ;;
  links) check_links "$2" ;;
  *)
    echo "usage: $0 includes SRC_DIR | layers SRC_DIR | links EXECUTABLE" >&2
    exit 2
    ;;
esac
