# The simulated units' certificates, made at build time so that no private key is ever committed.
# All of them name localhost and 127.0.0.1:
#   unit         self-signed: fails ordinary verification, what the pinning rule is tested against
#   unit-other   self-signed with a key of its own: the same address answered by another key
#   unit-ca      a test authority; unit-signed is issued by it and verifies where a test trusts it
set(NUBRELA_TEST_CERT_DIR ${CMAKE_BINARY_DIR}/test-certs)
set(NUBRELA_TEST_CERT ${NUBRELA_TEST_CERT_DIR}/unit.crt)
set(NUBRELA_TEST_KEY ${NUBRELA_TEST_CERT_DIR}/unit.key)
set(NUBRELA_TEST_OTHER_CERT ${NUBRELA_TEST_CERT_DIR}/unit-other.crt)
set(NUBRELA_TEST_OTHER_KEY ${NUBRELA_TEST_CERT_DIR}/unit-other.key)
set(NUBRELA_TEST_CA_CERT ${NUBRELA_TEST_CERT_DIR}/unit-ca.crt)
set(NUBRELA_TEST_CA_KEY ${NUBRELA_TEST_CERT_DIR}/unit-ca.key)
set(NUBRELA_TEST_SIGNED_CERT ${NUBRELA_TEST_CERT_DIR}/unit-signed.crt)
set(NUBRELA_TEST_SIGNED_KEY ${NUBRELA_TEST_CERT_DIR}/unit-signed.key)
set(NUBRELA_TEST_SIGNED_CSR ${NUBRELA_TEST_CERT_DIR}/unit-signed.csr)
set(NUBRELA_TEST_SIGNED_EXT ${NUBRELA_TEST_CERT_DIR}/unit-signed.ext)
set(NUBRELA_TEST_CERT_NAMES "subjectAltName=DNS:localhost,IP:127.0.0.1")
file(WRITE ${NUBRELA_TEST_SIGNED_EXT} "${NUBRELA_TEST_CERT_NAMES}\n")

add_custom_command(
    OUTPUT ${NUBRELA_TEST_CERT} ${NUBRELA_TEST_KEY}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${NUBRELA_TEST_CERT_DIR}
    COMMAND openssl req -x509 -newkey rsa:2048 -nodes -days 3650 -subj /CN=localhost
            -addext ${NUBRELA_TEST_CERT_NAMES}
            -keyout ${NUBRELA_TEST_KEY} -out ${NUBRELA_TEST_CERT}
    COMMAND chmod 600 ${NUBRELA_TEST_KEY}
    COMMENT "Generating the simulated unit's self-signed certificate"
    VERBATIM)
add_custom_command(
    OUTPUT ${NUBRELA_TEST_OTHER_CERT} ${NUBRELA_TEST_OTHER_KEY}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${NUBRELA_TEST_CERT_DIR}
    COMMAND openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 3650
            -subj /CN=localhost/O=Impostor -addext ${NUBRELA_TEST_CERT_NAMES}
            -keyout ${NUBRELA_TEST_OTHER_KEY} -out ${NUBRELA_TEST_OTHER_CERT}
    COMMAND chmod 600 ${NUBRELA_TEST_OTHER_KEY}
    COMMENT "Generating a second self-signed certificate, with another key"
    VERBATIM)
add_custom_command(
    OUTPUT ${NUBRELA_TEST_CA_CERT} ${NUBRELA_TEST_CA_KEY} ${NUBRELA_TEST_SIGNED_CERT} ${NUBRELA_TEST_SIGNED_KEY}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${NUBRELA_TEST_CERT_DIR}
    COMMAND openssl req -x509 -newkey rsa:2048 -nodes -days 3650 -subj "/CN=Nubrela test authority"
            -addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign,cRLSign
            -keyout ${NUBRELA_TEST_CA_KEY} -out ${NUBRELA_TEST_CA_CERT}
    COMMAND openssl req -new -newkey rsa:2048 -nodes -subj /CN=localhost
            -keyout ${NUBRELA_TEST_SIGNED_KEY} -out ${NUBRELA_TEST_SIGNED_CSR}
    COMMAND openssl x509 -req -in ${NUBRELA_TEST_SIGNED_CSR} -CA ${NUBRELA_TEST_CA_CERT}
            -CAkey ${NUBRELA_TEST_CA_KEY} -set_serial 1 -days 3650 -extfile ${NUBRELA_TEST_SIGNED_EXT}
            -out ${NUBRELA_TEST_SIGNED_CERT}
    COMMAND chmod 600 ${NUBRELA_TEST_CA_KEY} ${NUBRELA_TEST_SIGNED_KEY}
    COMMENT "Generating a test authority and a unit certificate it signed"
    VERBATIM)
add_custom_target(nubrela_test_certs
    DEPENDS ${NUBRELA_TEST_CERT} ${NUBRELA_TEST_KEY} ${NUBRELA_TEST_OTHER_CERT} ${NUBRELA_TEST_OTHER_KEY}
            ${NUBRELA_TEST_CA_CERT} ${NUBRELA_TEST_SIGNED_CERT} ${NUBRELA_TEST_SIGNED_KEY})
