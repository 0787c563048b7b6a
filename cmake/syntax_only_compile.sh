#!/bin/sh
# Compiler launcher for test suites that a build compiles but never links: the compiler checks the
# source (templates instantiated, so every error a full compile reports in C++ is reported) without
# generating code, and an empty object stands for it so that ninja sees its output. A precompiled
# header is still built for real: the checks of the sources read it. Arguments: the compile command,
# with the launchers that follow this one (ccache caches a check as it caches a compile).
out=
previous=
for argument in "$@"; do
  [ "$previous" = "-o" ] && out=$argument
  previous=$argument
done
case $out in
  "" | *.gch | *.pch) exec "$@" ;;
esac
"$@" -fsyntax-only || exit
: >"$out"
