# The engine's device operations on the CPU-driven path, end to end.
nandalg_test(engine_ops_tests
  engine/EngineFixture.cpp
  engine/OperationFixture.cpp
  engine/ProgramCpu_test.cpp
  engine/EraseRead_test.cpp
  engine/FirstProgram_test.cpp
)
