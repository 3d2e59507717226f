#!/usr/bin/env bash
# Each source folder keeps its one rule, and the arrows run one way:
# src/ -> vcl/ -> files/ -> core/.
#   core/   standard C++ and the C library only
#   files/  core/ and QtCore at most; the system's file calls live here alone,
#           each platform's back end in posix/ or qt/, chosen by the build
#   vcl/    core/, files/, Qt and QScintilla; no system file call
#
#     layers.sh SOURCE QTCORE_INCLUDE_DIRS
set -euo pipefail
cd "$1"
qtcore=""
IFS=';' read -ra dirs <<<"$2"
for d in "${dirs[@]}"; do [[ $d == */QtCore ]] && qtcore=$d; done
[[ -d $qtcore ]] || { echo "FAIL: no QtCore include folder in: $2" >&2; exit 1; }

fail=0
bad() { echo "FAIL: $1" >&2; fail=1; }
# The system's headers for files, folders and descriptors.
system_files='^(unistd|fcntl|dirent|sys/.*|io|direct|windows)\.h$'

while IFS= read -r f; do
    folder=${f#src/}; folder=${folder%%/*}
    [[ $f == src/*/* ]] || folder=program
    while IFS= read -r line; do
        header=$(sed -E 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]([^>"]+)[>"].*/\1/' <<<"$line")
        quoted=0; [[ $line == *'"'* ]] && quoted=1
        case $folder in
        core)
            if ((quoted)); then [[ $header == core/* ]] || bad "$f includes \"$header\" (core includes only core)"
            elif [[ $header == Q* ]]; then bad "$f includes <$header> (core uses no Qt)"; fi ;;
        files)
            if ((quoted)); then [[ $header == core/* || $header == files/* ]] || bad "$f includes \"$header\" (files includes only core and files)"
            elif [[ $header == Q* ]]; then [[ -e $qtcore/$header ]] || bad "$f includes <$header>, which is not QtCore's"; fi
            if [[ $f != src/files/posix/* && $f != src/files/qt/* ]] && ((!quoted)) && [[ $header =~ $system_files ]]; then
                bad "$f includes <$header> (system file calls belong to a back end: files/posix or files/qt)"
            fi
            if ((quoted)) && [[ $header == files/posix/* || $header == files/qt/* ]]; then
                backend=${header#files/}; backend=${backend%%/*}
                [[ $f == src/files/$backend/* ]] || bad "$f includes \"$header\" (a back end's headers are its own)"
            fi ;;
        vcl|program)
            if ((quoted)); then
                [[ $header == core/* || $header == files/* || $header == vcl/* || $folder == program ]] ||
                    bad "$f includes \"$header\""
                [[ $header == files/posix/* || $header == files/qt/* ]] && bad "$f includes \"$header\" (a back end's own)"
                [[ $folder == vcl && $header == U_* ]] && bad "$f includes the window \"$header\""
            elif [[ $header =~ $system_files && $header != windows.h ]]; then
                bad "$f includes <$header> (the system's file calls belong to files/)"
            fi ;;
        esac
    done < <(grep -E '^[[:space:]]*#[[:space:]]*include' "$f" || true)
    # The back end is the build's choice, not a macro's.
    if grep -qE 'QUORVEL_(POSIX|PORTABLE|LINUX)_FILES' "$f"; then bad "$f chooses the file back end by a macro"; fi
done < <(git ls-files 'src/*.cpp' 'src/*.h' 2>/dev/null || find src -name '*.cpp' -o -name '*.h')

((fail)) && exit 1
echo "every folder keeps its rule"
