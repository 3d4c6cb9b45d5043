#!/usr/bin/env bash
# Installs every Debian package that building, testing and benchmarking
# Quillmere needs. Idempotent: when everything is present it only checks.
set -euo pipefail

PACKAGES=(
  # toolchain and build
  g++ cmake ninja-build ccache pkg-config git python3
  # test and benchmark frameworks
  libgtest-dev libgmock-dev libbenchmark-dev
  # runtime libraries
  libtbb-dev libfmt-dev
  # Unicode case mapping (shortcut key names)
  libicu-dev
  # fuzzing (clang-16 compiles the C++20 that g++ 12 accepts)
  clang-16 libfuzzer-16-dev libclang-rt-16-dev
  # llvm-symbolizer-16: readable stacks in the sanitizers' crash reports
  llvm-16
  # oracles and reference implementations for tests and benchmarks only
  liblcms2-dev nlohmann-json3-dev libcairo2-dev libvips-tools libvips-dev
  # ICC profiles used as test data
  icc-profiles-free colord-data libgs-common
  # raster codec libraries
  libpng-dev libjpeg62-turbo-dev libwebp-dev libgif-dev libheif-dev libqoi-dev
  libstb-dev zlib1g-dev
  # raster codec fixture tools
  imagemagick netpbm webp libheif-examples
  # TIFF and OpenEXR decoding, and their fixture tools
  libtiff-dev libopenexr-dev libtiff-tools openexr
  # external decoders that check the files the raster writers produce
  pngcheck libjpeg-turbo-progs webp libtiff-tools openexr giflib-tools imagemagick
  # the window: SDL2, Dear ImGui, OpenGL through libepoxy; Xvfb, Mesa's
  # software OpenGL and xdotool for headless runs of the window
  libsdl2-dev libimgui-dev libepoxy-dev libgl1-mesa-dri libegl-mesa0 mesa-utils
  xvfb xauth xdotool x11-utils
  # the desktop services: X11 clipboard selection and screen capture (RandR);
  # the file dialog (zenity) and the system opener (xdg-open) run as programs
  libx11-dev libxrandr-dev zenity xdg-utils
  # native bundle: Zstandard entries; BLAKE3 and ZIP oracles for tests and benchmarks
  libzstd-dev b3sum unzip zip
  # PSD/PSB container: the plane oracle of the tests and the benchmark
  python3-psd-tools
  # the text engine: FreeType outlines and metrics, HarfBuzz shaping (bidi and
  # line breaking come from ICU above), fontconfig's font list for the system
  # fonts; the built-in Inter and JetBrains Mono fonts, woff2_decompress for
  # the variable test fonts, and the SCOWL word lists of the spell checker
  libfreetype-dev libharfbuzz-dev libfontconfig-dev fonts-inter fonts-jetbrains-mono
  woff2 scowl
  # DejaVu Sans: Arabic and Hebrew outlines for the layout tests
  fonts-dejavu-core
  # Noto Sans CJK: upright glyphs and vertical alternates for vertical text tests
  fonts-noto-cjk
  # import and export of other formats: PDF pages through poppler-cpp, SVG
  # parsed over libexpat; pdfinfo, pdftoppm and ghostscript check and make the
  # PDF files of the tests
  libpoppler-cpp-dev libexpat1-dev poppler-utils ghostscript
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}"
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
