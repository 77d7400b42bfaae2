# Read by ctest after the discovered tests of QuorlanPDA_e2e: the whole drives carry the
# label long beside program (the same list as the long_drives filter of app/CMakeLists.txt).
set_tests_properties(TownGuidanceDriveTest.TheTownsDriveIsGuidedThroughEveryManoeuvreToTheSquare
                     TownGuidanceDriveTest.AStretchOnItsOwnRouteHearsNoDepartureButTheUTurns
                     DriveMemoryTest.GuidanceThroughTheWholeDriveKeepsTheResidentSetFlat
                     DriveMemoryTest.TracingTheWholeDriveKeepsTheResidentSetFlat
                     PROPERTIES LABELS "program;long")
