# A self-signed certificate for the simulated units, made at build time so that no private key is
# ever committed. It names localhost and 127.0.0.1 but is signed by nobody, so it fails ordinary
# verification: exactly what the certificate-exception rule needs to be tested against.
set(NUBRELA_TEST_CERT_DIR ${CMAKE_BINARY_DIR}/test-certs)
set(NUBRELA_TEST_CERT ${NUBRELA_TEST_CERT_DIR}/unit.crt)
set(NUBRELA_TEST_KEY ${NUBRELA_TEST_CERT_DIR}/unit.key)
add_custom_command(
    OUTPUT ${NUBRELA_TEST_CERT} ${NUBRELA_TEST_KEY}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${NUBRELA_TEST_CERT_DIR}
    COMMAND openssl req -x509 -newkey rsa:2048 -nodes -days 3650 -subj /CN=localhost
            -addext "subjectAltName=DNS:localhost,IP:127.0.0.1"
            -keyout ${NUBRELA_TEST_KEY} -out ${NUBRELA_TEST_CERT}
    COMMAND chmod 600 ${NUBRELA_TEST_KEY}
    COMMENT "Generating the simulated unit's self-signed certificate"
    VERBATIM)
add_custom_target(nubrela_test_certs DEPENDS ${NUBRELA_TEST_CERT} ${NUBRELA_TEST_KEY})
