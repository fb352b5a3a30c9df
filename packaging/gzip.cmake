# Compresses INPUT into OUTPUT as Debian wants documentation: at the highest
# level, without the file's name or time in the header.
#
#   cmake -DINPUT=FILE -DOUTPUT=FILE.gz -P gzip.cmake
execute_process(COMMAND gzip -9nc ${INPUT} OUTPUT_FILE ${OUTPUT} COMMAND_ERROR_IS_FATAL ANY)
