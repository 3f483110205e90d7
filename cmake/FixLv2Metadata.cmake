# Corrects the LV2 metadata that the framework's generator (juce_lv2_helper of JUCE 7.0.5) writes
# into the bundle, so that the bundle describes exactly what the plug-in does. The build runs it
# right after the generator, on the bundle folder:
#
#     cmake -DBUNDLE=<folder of manifest.ttl> -P FixLv2Metadata.cmake
#
# dsp.ttl
#   - A choice parameter declares its real range (0 to 14 for a sync choice) but gets its scale
#     points at normalised values between 0 and 1: the k-th point is worth minimum + k.
#   - lv2:portProperty is a property of ports; on an lv2:Parameter its lv2:enumeration line goes.
#   - doap:maintainer and doap:release describe a doap:Project, not a plug-in: they move onto a
#     project that the plug-in names with lv2:project, where hosts look for the author too. The
#     empty foaf:mbox <> goes: it resolves to the path of dsp.ttl, which hosts show as an e-mail.
# ui.ttl
#   - ui:noUserResize is a feature, not extension data; opts:interface is extension data, not a
#     feature: each leaves the list it does not belong to.
# manifest.ttl
#   - The presets' state property <plug-in URI>:Program gets a definition with a label.
#
# Running it again on corrected files changes nothing. Generated text that does not look as this
# script expects stops the build rather than ship metadata it could not correct.
#
# Turtle is full of ';' and brackets, which CMake lists would split on and nest by. Each file is
# therefore read as a list of lines with those characters (and the backslash) stood in for by
# control characters, which the generator never writes, and turned back when written.

cmake_minimum_required(VERSION 3.22)

if(NOT BUNDLE OR NOT IS_DIRECTORY "${BUNDLE}")
    message(FATAL_ERROR "FixLv2Metadata: BUNDLE must name the LV2 bundle folder (got '${BUNDLE}')")
endif()

string(ASCII 1 S)   # ;
string(ASCII 2 O)   # [
string(ASCII 3 C)   # ]
string(ASCII 4 B)   # backslash

function(read_lines path out_var)
    if(NOT EXISTS "${path}")
        message(FATAL_ERROR "FixLv2Metadata: ${path} is missing")
    endif()
    file(READ "${path}" text)
    foreach(c S O C B)
        if(text MATCHES "${${c}}")
            message(FATAL_ERROR "FixLv2Metadata: ${path} holds control characters")
        endif()
    endforeach()
    string(REPLACE "\\" "${B}" text "${text}")
    string(REPLACE ";" "${S}" text "${text}")
    string(REPLACE "[" "${O}" text "${text}")
    string(REPLACE "]" "${C}" text "${text}")
    string(REGEX REPLACE "\n$" "" text "${text}")
    string(REPLACE "\n" ";" text "${text}")
    set(${out_var} "${text}" PARENT_SCOPE)
endfunction()

# Writes text (lines in the stood-in form, each ending in a newline) to a temporary file that is
# then moved over path, so that a failed write never leaves half a file.
function(write_text path text)
    string(REPLACE "${S}" ";" text "${text}")
    string(REPLACE "${O}" "[" text "${text}")
    string(REPLACE "${C}" "]" text "${text}")
    string(REPLACE "${B}" "\\" text "${text}")
    file(WRITE "${path}.tmp" "${text}")
    file(RENAME "${path}.tmp" "${path}")
endfunction()

# --- manifest.ttl: the plug-in's URI, and the definition of the preset property --------------------
set(manifest "${BUNDLE}/manifest.ttl")
read_lines("${manifest}" lines)

set(uri "")
set(subject "")
set(last_prefix -1)
set(index 0)
foreach(line IN LISTS lines)
    if(line MATCHES "^@prefix ")
        set(last_prefix ${index})
    elseif(line MATCHES "^<([^>]+)>$")
        set(subject "${CMAKE_MATCH_1}")
    elseif(line STREQUAL "\ta lv2:Plugin ${S}" AND NOT uri)
        set(uri "${subject}")
    endif()
    math(EXPR index "${index} + 1")
endforeach()
if(NOT uri)
    message(FATAL_ERROR "FixLv2Metadata: ${manifest} names no lv2:Plugin")
endif()

set(program "<${uri}:Program>")
string(FIND "${lines}" "${program}" uses)
list(FIND lines "${program}" defined)
if(uses GREATER_EQUAL 0 AND defined LESS 0)
    set(out "")
    set(index 0)
    foreach(line IN LISTS lines)
        string(APPEND out "${line}\n")
        if(index EQUAL last_prefix AND NOT lines MATCHES "@prefix rdf: ")
            string(APPEND out "@prefix rdf:   <http://www.w3.org/1999/02/22-rdf-syntax-ns#> .\n")
        endif()
        math(EXPR index "${index} + 1")
    endforeach()
    # The presets recall a program by its index, stored under this key.
    string(APPEND out
        "${program}\n"
        "\ta rdf:Property ${S}\n"
        "\trdfs:label \"Program\" ${S}\n"
        "\trdfs:comment \"Index of the program that a preset recalls.\" ${S}\n"
        "\trdfs:range xsd:int .\n"
        "\n")
    write_text("${manifest}" "${out}")
endif()

# --- dsp.ttl ---------------------------------------------------------------------------------------
set(dsp "${BUNDLE}/dsp.ttl")
read_lines("${dsp}" lines)

set(plugin_subject "<${uri}>")
set(project "<${uri}:project>")
set(out "")
set(subject "")
set(minimum "")
set(maximum "")
set(in_points FALSE)
set(point 0)
set(moving FALSE)        # inside a doap:maintainer or doap:release of the plug-in
set(moved "")            # what moves onto the project
set(doap_name "")
set(has_project FALSE)

foreach(line IN LISTS lines)
    if(moving)
        # The block ends with its own line "\t] ;"; the empty e-mail is left behind.
        if(NOT line STREQUAL "\t\tfoaf:mbox <> ${S}")
            string(APPEND moved "${line}\n")
        endif()
        if(line STREQUAL "\t${C} ${S}")
            set(moving FALSE)
        endif()
        continue()
    endif()

    if(line MATCHES "^[^\t@]")
        set(subject "${line}")
        set(minimum "")
        set(maximum "")
    endif()

    if(subject STREQUAL plugin_subject)
        if(line STREQUAL "\tdoap:maintainer ${O}" OR line STREQUAL "\tdoap:release ${O}")
            if(NOT moved)
                string(APPEND out "\tlv2:project ${project} ${S}\n")
            endif()
            string(APPEND moved "${line}\n")
            set(moving TRUE)
            continue()
        endif()
        if(line MATCHES "^\tdoap:name (\".*\") ${S}$")
            set(doap_name "${CMAKE_MATCH_1}")
        endif()
        if(line STREQUAL "\tlv2:project ${project} ${S}")
            set(has_project TRUE)
        endif()
    endif()

    if(line MATCHES "^\tlv2:minimum ([^ \t${S}]+)")
        set(minimum "${CMAKE_MATCH_1}")
    elseif(line MATCHES "^\tlv2:maximum ([^ \t${S}]+)")
        set(maximum "${CMAKE_MATCH_1}")
    elseif(line MATCHES "^\tlv2:portProperty lv2:enumeration")
        continue()
    elseif(line STREQUAL "\tlv2:scalePoint ${O}")
        # Whole-number points over the whole range are what a choice (or any stepped parameter
        # with a step of 1) has; anything else would need values this script cannot know.
        if(NOT minimum MATCHES "^-?[0-9]+$" OR NOT maximum MATCHES "^-?[0-9]+$")
            message(FATAL_ERROR "FixLv2Metadata: ${subject} has scale points over the range "
                                "'${minimum}' to '${maximum}', which is not whole numbers")
        endif()
        set(in_points TRUE)
        set(point 0)
    elseif(in_points AND line MATCHES "^\t\trdf:value [^ ]+ ${S}$")
        math(EXPR value "${minimum} + ${point}")
        set(line "\t\trdf:value ${value} ${S}")
        math(EXPR point "${point} + 1")
    elseif(in_points AND line STREQUAL "\t${C} .")
        set(in_points FALSE)
        math(EXPR points_wanted "${maximum} - ${minimum} + 1")
        if(NOT point EQUAL points_wanted)
            message(FATAL_ERROR "FixLv2Metadata: ${subject} has ${point} scale points for the "
                                "${points_wanted} whole numbers from ${minimum} to ${maximum}")
        endif()
    endif()

    string(APPEND out "${line}\n")
endforeach()

if(moving OR in_points)
    message(FATAL_ERROR "FixLv2Metadata: ${dsp} ends inside a block")
endif()

if(moved)
    if(has_project)
        message(FATAL_ERROR "FixLv2Metadata: ${dsp} names a project and still has project data on the plug-in")
    endif()
    if(NOT doap_name)
        message(FATAL_ERROR "FixLv2Metadata: the plug-in in ${dsp} has no doap:name")
    endif()
    string(APPEND out
        "\n"
        "${project}\n"
        "\ta doap:Project ${S}\n"
        "${moved}"
        "\tdoap:name ${doap_name} .\n")
endif()
write_text("${dsp}" "${out}")

# --- ui.ttl (written only for a plug-in with an editor) --------------------------------------------
set(ui "${BUNDLE}/ui.ttl")
if(NOT EXISTS "${ui}")
    return()
endif()
read_lines("${ui}" lines)

# The generator writes each predicate on a line of its own and its objects one a line below it,
# separated by " ," and closed by " ;" or " .". A list is held until its end, filtered, and written
# again with its separators renumbered.
set(out "")
set(predicate "")
set(items "")
foreach(line IN LISTS lines)
    if(line MATCHES "^\t([A-Za-z0-9]+:[A-Za-z0-9]+)$")
        set(predicate "${CMAKE_MATCH_1}")
        set(predicate_line "${line}")
        set(items "")
        continue()
    endif()

    if(predicate AND line MATCHES "^\t\t(.+) (,|${S}|\\.)$")
        set(object "${CMAKE_MATCH_1}")
        set(end "${CMAKE_MATCH_2}")
        if(NOT (predicate STREQUAL "lv2:extensionData" AND object STREQUAL "ui:noUserResize")
           AND NOT (predicate STREQUAL "lv2:optionalFeature" AND object STREQUAL "opts:interface"))
            list(APPEND items "${object}")
        endif()
        if(end STREQUAL ",")
            continue()
        endif()

        list(LENGTH items count)
        if(count EQUAL 0)
            message(FATAL_ERROR "FixLv2Metadata: ${predicate} in ${ui} would be left empty")
        endif()
        string(APPEND out "${predicate_line}\n")
        math(EXPR last "${count} - 1")
        set(index 0)
        foreach(object IN LISTS items)
            if(index EQUAL last)
                string(APPEND out "\t\t${object} ${end}\n")
            else()
                string(APPEND out "\t\t${object} ,\n")
            endif()
            math(EXPR index "${index} + 1")
        endforeach()
        set(predicate "")
        continue()
    endif()

    if(predicate)
        message(FATAL_ERROR "FixLv2Metadata: unexpected line in the ${predicate} list of ${ui}")
    endif()
    string(APPEND out "${line}\n")
endforeach()

if(predicate)
    message(FATAL_ERROR "FixLv2Metadata: ${ui} ends inside the ${predicate} list")
endif()
write_text("${ui}" "${out}")
