#!/usr/bin/env bash
# Installs the build into a fresh prefix, as a packager would, and checks that
# the program runs from there, that its manual page lists every option of
# --help, and that it gives the README's figures.  Arguments: the cmake
# program, the build folder and the README.
set -euo pipefail
cmake=$1 build=$2 readme=$3
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT

"$cmake" --install "$build" --prefix "$prefix" >/dev/null
bin=$prefix/bin/vantrel page=$prefix/share/man/man1/vantrel.1
[[ -x $bin ]] || { echo "no $bin"; exit 1; }
[[ -f $page ]] || { echo "no $page"; exit 1; }
"$bin" --version | grep -q '^vantrel ' || { echo "installed vantrel does not run"; exit 1; }

# The window display is a module beside the program's libraries: the
# installed program finds it, and one without it says so.
window_says() { env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER "$1" --window </dev/null 2>&1 >/dev/null || true; }
[[ $(window_says "$bin") == *"no display can be reached"* ]] || { echo "installed vantrel: $(window_says "$bin")"; exit 1; }
cp "$bin" "$prefix/alone"
[[ $(window_says "$prefix/alone") == *"the window display is not installed"* ]] ||
  { echo "without its module: $(window_says "$prefix/alone")"; exit 1; }

options=$("$bin" --help | grep -oE '^  (-[a-z], )?--[a-z]+' | sed -E 's/^  (-[a-z], )?//')
[[ $(wc -l <<<"$options") -ge 10 ]] || { echo "--help lists too few options: $options"; exit 1; }

# The page as roff source: every option is a tagged paragraph of its own.
for o in $options; do
  grep -qF "\\fB${o//-/\\-}\\fR" "$page" || { echo "$o is missing from the manual page"; exit 1; }
done

# The manual page and the README tell the same figures.
figures=$(grep -oE 'about [0-9.]+ s and [0-9]+ KB' "$page")
[[ -n $figures ]] || { echo "the manual page gives no figures for the recording"; exit 1; }
grep -qF "$figures" "$readme" || { echo "the README does not say what the manual page does: $figures"; exit 1; }

# And as a reader sees it, when groff is there to set it.
if command -v groff >/dev/null; then
  warnings=$(groff -man -Tutf8 -ww -z "$page" 2>&1)
  [[ -z $warnings ]] || { echo "groff: $warnings"; exit 1; }
  text=$(groff -man -Tascii -P-cbou "$page" 2>/dev/null)
  for section in OPTIONS KEYS ENVIRONMENT 'EXIT STATUS' EXAMPLES 'SEE ALSO'; do
    grep -q "^$section" <<<"$text" || { echo "no $section section"; exit 1; }
  done
  for o in $options; do
    grep -qE "^ +(-[a-z], )?$o( |$|\[=)" <<<"$text" || { echo "$o is not set as an option in the manual page"; exit 1; }
  done
else
  echo "groff not installed: the page's setting is not checked (scripts/deps.sh --tests)"
fi
echo "installed and documented: $(tr '\n' ' ' <<<"$options")"
