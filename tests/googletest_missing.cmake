# The test run's one test when the build found no GoogleTest: it fails and says why.
message(FATAL_ERROR "GoogleTest was not found when this build was configured, so no test was "
                    "built. Install it (on Debian or Ubuntu, as root: apt-get install "
                    "libgtest-dev), then run the tests again: cmake --workflow --preset default")
