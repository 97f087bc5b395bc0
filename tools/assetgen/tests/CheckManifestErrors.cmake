# Feeds the generator faulty manifests and checks that each is refused with a message naming the
# fault (and the entry), and that a good one passes.
# Inputs: ASSETGEN, FONTS, WORK.
cmake_policy(SET CMP0007 NEW)
# A folder of this run's own under WORK's name: two copies of the suite may run side by side.
execute_process(COMMAND mktemp -d ${WORK}.XXXXXX OUTPUT_VARIABLE WORK OUTPUT_STRIP_TRAILING_WHITESPACE
                RESULT_VARIABLE made)
if(NOT made EQUAL 0)
  message(FATAL_ERROR "cannot make a work folder beside ${WORK}")
endif()
set(cases
  "unknown style|{\"format\":1,\"entries\":[{\"name\":\"a.png\",\"folder\":\"common\",\"style\":\"blob\",\"size\":[4,4]}]}|unknown style \"blob\""
  "misspelt key|{\"format\":1,\"entries\":[{\"name\":\"a.png\",\"folder\":\"common\",\"style\":\"mask\",\"size\":[4,4],\"colour\":\"#000\"}]}|entry \"a.png\": unknown key \"colour\""
  "bad colour|{\"format\":1,\"entries\":[{\"name\":\"a.png\",\"folder\":\"common\",\"style\":\"mask\",\"size\":[4,4],\"color\":\"red\"}]}|\"color\" is not a colour"
  "wrong format|{\"format\":2,\"entries\":[]}|unsupported format 2"
  "no size|{\"format\":1,\"entries\":[{\"name\":\"a.png\",\"folder\":\"common\",\"style\":\"mask\"}]}|\"size\" \\[width, height\\] in pixels is required"
  "duplicate name|{\"format\":1,\"entries\":[{\"name\":\"a.png\",\"folder\":\"common\",\"style\":\"mask\",\"size\":[4,4]},{\"name\":\"a.png\",\"folder\":\"effect\",\"style\":\"mask\",\"size\":[4,4]}]}|the name \"a.png\" is already used"
  "unknown sheet|{\"format\":1,\"entries\":[{\"name\":\"a.png\",\"sheet\":\"nope\",\"style\":\"mask\",\"size\":[4,4]}]}|unknown sheet \"nope\""
  "unknown folder|{\"format\":1,\"entries\":[{\"name\":\"a.mp3\",\"folder\":\"music\",\"style\":\"tone\"}]}|one of the eight resource folders"
  "sound as png|{\"format\":1,\"entries\":[{\"name\":\"a.png\",\"folder\":\"sound\",\"style\":\"tone\"}]}|must end in .mp3"
  "bad note|{\"format\":1,\"entries\":[{\"name\":\"a.mp3\",\"folder\":\"sound\",\"style\":\"pop\",\"pitch\":\"H9\"}]}|bad note \"H9\""
  "bad layer|{\"format\":1,\"entries\":[{\"name\":\"a.mp3\",\"folder\":\"sound\",\"style\":\"mix\",\"layers\":[{\"style\":\"tone\",\"wave\":\"wobble\"}]}]}|layer 0: unknown wave \"wobble\""
  "unknown icon|{\"format\":1,\"entries\":[{\"name\":\"a.png\",\"folder\":\"common\",\"style\":\"icon\",\"size\":[8,8],\"shape\":\"kite\"}]}|unknown icon \"kite\""
  "path in name|{\"format\":1,\"entries\":[{\"name\":\"../a.png\",\"folder\":\"common\",\"style\":\"mask\",\"size\":[4,4]}]}|must be a bare file name"
  "broken json|{\"format\":1,|not valid JSON"
)
set(good "{\"format\":1,\"sheets\":[{\"name\":\"s\"}],\"entries\":[{\"name\":\"a.png\",\"sheet\":\"s\",\"style\":\"tile\",\"size\":[20,20],\"kind\":4},{\"name\":\"b.mp3\",\"folder\":\"sound\",\"style\":\"pop\",\"pitch\":\"C5\"}]}")
list(APPEND cases "good|${good}|")

set(failures "")
foreach(case IN LISTS cases)
  string(REPLACE "|" ";" parts "${case}")
  list(GET parts 0 label)
  list(GET parts 1 json)
  list(LENGTH parts n)
  set(expected "")
  if(n GREATER 2)
    list(GET parts 2 expected)
  endif()
  set(dir ${WORK}/${label})
  file(REMOVE_RECURSE ${dir})
  file(WRITE ${dir}/art/test.json "${json}")
  execute_process(COMMAND ${ASSETGEN} --manifest ${dir}/art --out ${dir}/out --fonts ${FONTS} --no-speech
                  RESULT_VARIABLE rc ERROR_VARIABLE err)
  if(expected STREQUAL "")
    if(NOT rc EQUAL 0 OR NOT EXISTS ${dir}/out/res/gameui/s.plist OR NOT EXISTS ${dir}/out/res/sound/b.mp3)
      list(APPEND failures "${label}: a good manifest failed (${rc}): ${err}")
    endif()
  elseif(rc EQUAL 0)
    list(APPEND failures "${label}: accepted")
  elseif(NOT rc EQUAL 1 OR NOT err MATCHES "${expected}" OR NOT err MATCHES "test.json")
    list(APPEND failures "${label}: exit ${rc}, message: ${err}")
  endif()
endforeach()
file(REMOVE_RECURSE ${WORK})
if(failures)
  string(REPLACE ";" "\n" failures "${failures}")
  message(FATAL_ERROR "${failures}")
endif()
