# The files exported web pages carry, compiled into the engine: the style sheets of
# assets/css, the Barlow fonts from the interface's font packages, and the page scripts
# of ui/pagescripts, built here into small stand-alone scripts (esbuild, no framework).
# Without the npm packages (the engine-only preset) fonts and scripts are left empty.
function(vandrel_page_assets target)
  set(gen_dir ${CMAKE_BINARY_DIR}/generated/pageassets)
  set(out ${gen_dir}/page_assets.cpp)
  set(css ${CMAKE_SOURCE_DIR}/assets/css)
  set(fonts ${CMAKE_SOURCE_DIR}/node_modules/@fontsource)
  set(names
    palette.css base.css prose.css checklist.css
    export-base.css export-page.css export-project.css export-footer.css
    barlow-400.woff2 barlow-500.woff2 barlow-600.woff2
    barlow-condensed-600.woff2 barlow-condensed-700.woff2
    page.js nav.js)
  set(files
    ${css}/palette.css ${css}/base.css ${css}/prose.css ${css}/checklist.css
    ${css}/export-base.css ${css}/export-page.css ${css}/export-project.css ${css}/export-footer.css
    ${fonts}/barlow/files/barlow-latin-400-normal.woff2
    ${fonts}/barlow/files/barlow-latin-500-normal.woff2
    ${fonts}/barlow/files/barlow-latin-600-normal.woff2
    ${fonts}/barlow-condensed/files/barlow-condensed-latin-600-normal.woff2
    ${fonts}/barlow-condensed/files/barlow-condensed-latin-700-normal.woff2
    ${gen_dir}/page.js ${gen_dir}/nav.js)

  set(depends)
  foreach(f IN LISTS files)
    if(EXISTS ${f})
      list(APPEND depends ${f})
    endif()
  endforeach()

  # esbuild's npm package installs its native program here.
  set(esbuild ${CMAKE_SOURCE_DIR}/node_modules/esbuild/bin/esbuild)
  if(EXISTS ${esbuild})
    file(GLOB scripts CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/ui/pagescripts/*.ts)
    list(FILTER scripts EXCLUDE REGEX "\\.test\\.ts$")
    # Plain ES2017 so that any browser of the last years runs the pages.
    set(flags --bundle --format=iife --target=es2017 --minify --log-level=warning)
    add_custom_command(
      OUTPUT ${gen_dir}/page.js ${gen_dir}/nav.js
      COMMAND ${esbuild} ui/pagescripts/page.ts ${flags} --outfile=${gen_dir}/page.js
      COMMAND ${esbuild} ui/pagescripts/nav.ts ${flags} --outfile=${gen_dir}/nav.js
      DEPENDS ${scripts}
      WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
      COMMENT "Building the exported pages' scripts"
      VERBATIM)
    list(APPEND depends ${gen_dir}/page.js ${gen_dir}/nav.js)
  else()
    message(WARNING "esbuild missing (no npm packages): exported pages will carry no scripts")
  endif()

  add_custom_command(
    OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -DOUT=${out} "-DNAMES=${names}" "-DFILES=${files}"
            -P ${CMAKE_SOURCE_DIR}/cmake/EmbedFiles.cmake
    DEPENDS ${depends} ${CMAKE_SOURCE_DIR}/cmake/EmbedFiles.cmake
    COMMENT "Embedding the exported pages' style sheets, fonts and scripts"
    VERBATIM)
  target_sources(${target} PRIVATE ${out})
endfunction()
