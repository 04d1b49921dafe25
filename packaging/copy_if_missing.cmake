# cmake -DFROM=file -DTO=folder -P copy_if_missing.cmake: copies the file into the folder
# unless the folder already holds a file of that name.
get_filename_component(name "${FROM}" NAME)
if(NOT EXISTS "${TO}/${name}")
  file(COPY "${FROM}" DESTINATION "${TO}")
endif()
