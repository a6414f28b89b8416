# Shared by scripts/run and scripts/test: installs the Debian packages a build needs when they are
# missing, then configures and builds incrementally in build/.

MARVANE_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
# Each script keeps its own build folder so that neither reconfigures the other.
marvane_build_dir() { echo "${MARVANE_BUILD:-$MARVANE_ROOT/build/$1}"; }

MARVANE_PACKAGES=(
    g++ cmake ninja-build pkg-config
    qt6-base-dev libqt6opengl6-dev
    libgl-dev libglu1-mesa-dev libegl-dev libopengl-dev libegl-mesa0 libgl1-mesa-dri libglx-mesa0
    libgtest-dev libbenchmark-dev locales
    xvfb xauth fonts-dejavu-core
    libx11-dev libxtst-dev shared-mime-info desktop-file-utils git
    dpkg-dev file lintian appstream man-db groff-base bash-completion x11-utils
    dbus at-spi2-core python3-gi gir1.2-atspi-2.0
)

marvane_install_packages() {
    local missing=()
    local package
    for package in "${MARVANE_PACKAGES[@]}"; do
        if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
            missing+=("$package")
        fi
    done
    [ ${#missing[@]} -eq 0 ] && return 0

    local sudo=()
    if [ "$(id -u)" -ne 0 ]; then
        if command -v sudo >/dev/null 2>&1; then
            sudo=(sudo)
        else
            echo "These Debian packages are missing and installing them needs root: ${missing[*]}" >&2
            exit 1
        fi
    fi
    echo "Installing: ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    if ! "${sudo[@]}" apt-get install -y --no-install-recommends "${missing[@]}"; then
        "${sudo[@]}" apt-get update
        "${sudo[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
    fi
}

# marvane_build DIR [cmake options...]
marvane_build() {
    local dir="$1"
    shift
    cmake -S "$MARVANE_ROOT" -B "$dir" -G Ninja "$@"
    cmake --build "$dir"
}
