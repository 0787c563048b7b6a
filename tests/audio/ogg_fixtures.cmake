# The Ogg test sounds (for the audio tests and the stream-decoding benchmark), written at build time by
# a tool linked with the reference encoder. It never shares a binary with the runtime: the decoder it
# links defines the same names as the runtime's.
find_package(PkgConfig REQUIRED)
pkg_check_modules(VORBISENC REQUIRED IMPORTED_TARGET vorbisenc vorbis ogg)
add_executable(ogg_fixture_writer ${CMAKE_SOURCE_DIR}/tests/audio/ogg_fixture_writer.cpp)
target_link_libraries(ogg_fixture_writer PRIVATE PkgConfig::VORBISENC m)
set(ogg_fixture_dir ${PROJECT_BINARY_DIR}/tests/audio/ogg_fixtures)
set(ogg_fixture_files mono_1000.ogg stereo_1000.ogg tone_1k.ogg oneshot_small.ogg member_4s.ogg member_8s.ogg
  headers_only.ogg)
list(TRANSFORM ogg_fixture_files PREPEND ${ogg_fixture_dir}/)
add_custom_command(OUTPUT ${ogg_fixture_files}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${ogg_fixture_dir}
  COMMAND ogg_fixture_writer ${ogg_fixture_dir}
  DEPENDS ogg_fixture_writer
  COMMENT "Writing the Ogg test sounds")
add_custom_target(ogg_fixtures DEPENDS ${ogg_fixture_files})
