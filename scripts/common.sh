# Shared by the scripts: where the checkout is, how ccache is set up, how the sanitizer
# builds report and which tests run one at a time.
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
jobs="${VELTRA_JOBS:-$(nproc)}"

# A fresh clone in another folder reuses the cache: paths are hashed relative to the checkout.
# pch_defines and time_macros let files compiled with a precompiled header be cached.
export CCACHE_BASEDIR="$root"
export CCACHE_NOHASHDIR=1
export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-8G}"
export CCACHE_SLOPPINESS="${CCACHE_SLOPPINESS:-pch_defines,time_macros,include_file_mtime,include_file_ctime}"

configure_and_build() {
    local build_dir="$1"; shift
    cmake -S "$root" -B "$build_dir" -G Ninja "$@"
    cmake --build "$build_dir" --parallel "$jobs"
}

# How the sanitizer builds report: leaks, the first fault ends the run, a stack for UB.
export_sanitizer_options() {
    export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:strict_string_checks=1}"
    export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$root/tests/support/lsan.supp:print_suppressions=0}"
    export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
}

# Window tests in parallel share one display, and its keyboard focus goes to whichever
# window came last: the tests that follow the focus run after the others, one at a time.
# So do the tests under a window manager of their own, whose pointer and framing a loaded
# machine can starve. scripts/test runs them so; scripts/test-under-load repeats them.
focus_tests='VeltraCaptureDialog\.|VeltraSupportCombo\.(OpensOnePopup|ReportsEveryChoice|AResultForADeleted)|DesignEditorLayersWindow\.|MainWindowTest\.(APhotosSessionShowsApplyToPhotoAndAsksQuitOrApplyOnQuit|LaunchedByPhotosTheApplicationEditsThePhotoAndAQuitAsks|TheSavePanelShowsQualityForJpegAndNoneForPng)|VeltraDesignEditorKeys\.ArrowsGoToAFocusedSlider|MainWindowTest\.(TabMovesBetween|TheFileChoosersOpenWith|ThePictureSavePanelFocuses|QuestionsAndThePictureSavePanelOpen)|DialogCloseTest\.AClosedDialog|WizardWindow\.TheCanvasSizeDialogOverTheProject|UnderAWindowManager|QuestionOverTheEditor\.|KvFocusKeeper\.|LaserButtonWindow\.ABedWidthTyped'
