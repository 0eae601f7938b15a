<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ko_KR">
<context>
    <name>CameraText</name>
    <message>
        <source>IP</source>
        <translation>IP</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>이름</translation>
    </message>
    <message>
        <source>Model</source>
        <translation>모델</translation>
    </message>
    <message>
        <source>IP Mode</source>
        <translation>IP 모드</translation>
    </message>
    <message>
        <source>Http Port</source>
        <translation>HTTP 포트</translation>
    </message>
    <message>
        <source>MAC Address</source>
        <translation>MAC 주소</translation>
    </message>
    <message>
        <source>Serial No</source>
        <translation>일련번호</translation>
    </message>
    <message>
        <source>Firmware Ver</source>
        <translation>펌웨어 버전</translation>
    </message>
    <message>
        <source>Firmware UpdateTime</source>
        <translation>펌웨어 업데이트 시각</translation>
    </message>
    <message>
        <source>Cmd Result</source>
        <translation>명령 결과</translation>
    </message>
    <message>
        <source>Success</source>
        <translation>성공</translation>
    </message>
    <message>
        <source>Fail</source>
        <translation>실패</translation>
    </message>
    <message>
        <source>HTTP Status OK (200)</source>
        <translation>HTTP 상태 OK (200)</translation>
    </message>
    <message>
        <source>FAIL</source>
        <translation>실패</translation>
    </message>
    <message>
        <source>Not Available</source>
        <translation>사용할 수 없음</translation>
    </message>
    <message>
        <source>Unauthorized</source>
        <translation>인증 실패</translation>
    </message>
    <message>
        <source>Basic refused</source>
        <translation>Basic 인증 거부됨</translation>
    </message>
    <message>
        <source>MAC mismatch</source>
        <translation>MAC 불일치</translation>
    </message>
    <message>
        <source>Certificate changed</source>
        <translation>인증서 변경됨</translation>
    </message>
    <message>
        <source>verified</source>
        <translation>확인됨</translation>
    </message>
    <message>
        <source>no restart seen</source>
        <translation>재시작 확인 안 됨</translation>
    </message>
    <message>
        <source>did not come back</source>
        <translation>돌아오지 않음</translation>
    </message>
    <message>
        <source>not found</source>
        <translation>찾지 못함</translation>
    </message>
    <message>
        <source>kept the old firmware</source>
        <translation>이전 펌웨어 유지</translation>
    </message>
    <message>
        <source>version not read</source>
        <translation>버전을 읽지 못함</translation>
    </message>
    <message>
        <source>found elsewhere (not verified)</source>
        <translation>다른 곳에서 발견됨 (확인 안 됨)</translation>
    </message>
    <message>
        <source>checking…</source>
        <translation>확인 중…</translation>
    </message>
    <message>
        <source>broadcast</source>
        <translation>브로드캐스트</translation>
    </message>
    <message>
        <source>onvif</source>
        <translation>ONVIF</translation>
    </message>
    <message>
        <source>range</source>
        <translation>범위</translation>
    </message>
    <message>
        <source>not checked</source>
        <translation>확인 안 함</translation>
    </message>
    <message>
        <source>not changed</source>
        <translation>변경되지 않음</translation>
    </message>
    <message>
        <source>clock not read</source>
        <translation>시계를 읽지 못함</translation>
    </message>
    <message>
        <source>in sync</source>
        <translation>동기화됨</translation>
    </message>
    <message>
        <source>not in NTP mode</source>
        <translation>NTP 모드 아님</translation>
    </message>
    <message>
        <source>other NTP servers</source>
        <translation>다른 NTP 서버</translation>
    </message>
    <message>
        <source>NTP servers not read</source>
        <translation>NTP 서버를 읽지 못함</translation>
    </message>
    <message>
        <source>NTP setting not read</source>
        <translation>NTP 설정을 읽지 못함</translation>
    </message>
    <message>
        <source>kept the old password</source>
        <translation>이전 비밀번호 유지</translation>
    </message>
    <message>
        <source>new password not confirmed</source>
        <translation>새 비밀번호 확인 안 됨</translation>
    </message>
    <message>
        <source>logged in with the new password</source>
        <translation>새 비밀번호로 로그인함</translation>
    </message>
    <message>
        <source>the new password was refused</source>
        <translation>새 비밀번호가 거부됨</translation>
    </message>
    <message>
        <source>no answer with the new password</source>
        <translation>새 비밀번호로 응답 없음</translation>
    </message>
</context>
<context>
    <name>ResourceIds</name>
    <message>
        <source>Customize...</source>
        <translation>사용자 지정...</translation>
    </message>
    <message>
        <source>Customize</source>
        <translation>사용자 지정</translation>
    </message>
    <message>
        <source>Total : 0   </source>
        <translation>전체 : 0   </translation>
    </message>
    <message>
        <source>Selected : 0   </source>
        <translation>선택 : 0   </translation>
    </message>
    <message>
        <source>Total Camera</source>
        <translation>전체 카메라</translation>
    </message>
    <message>
        <source>Selected Camera</source>
        <translation>선택한 카메라</translation>
    </message>
    <message>
        <source>Discovery (with full info)</source>
        <translation>검색 (전체 정보)</translation>
    </message>
    <message>
        <source>Quick Discovery (IP only)</source>
        <translation>빠른 검색 (IP만)</translation>
    </message>
    <message>
        <source>Advanced Discovery (Retry mode)</source>
        <translation>고급 검색 (재시도 모드)</translation>
    </message>
    <message>
        <source>Web viewer</source>
        <translation>웹 뷰어</translation>
    </message>
    <message>
        <source>Export text</source>
        <translation>텍스트로 내보내기</translation>
    </message>
    <message>
        <source>Export excel</source>
        <translation>Excel로 내보내기</translation>
    </message>
    <message>
        <source>Reboot</source>
        <translation>재부팅</translation>
    </message>
    <message>
        <source>Factory default</source>
        <translation>공장 초기화</translation>
    </message>
    <message>
        <source>Firmware update</source>
        <translation>펌웨어 업데이트</translation>
    </message>
    <message>
        <source>IP Update</source>
        <translation>IP 업데이트</translation>
    </message>
    <message>
        <source>Device credentials</source>
        <translation>장치 인증 정보</translation>
    </message>
    <message>
        <source>Check changes</source>
        <translation>변경 확인</translation>
    </message>
    <message>
        <source>Command</source>
        <translation>명령</translation>
    </message>
    <message>
        <source>Stop checking</source>
        <translation>확인 중지</translation>
    </message>
    <message>
        <source>HTTPS first</source>
        <translation>HTTPS 우선</translation>
    </message>
    <message>
        <source>Set time</source>
        <translation>시간 설정</translation>
    </message>
    <message>
        <source>Apply address plan…</source>
        <translation>주소 계획 적용…</translation>
    </message>
    <message>
        <source>Change password…</source>
        <translation>비밀번호 변경…</translation>
    </message>
    <message>
        <source>Save list…</source>
        <translation>목록 저장…</translation>
    </message>
    <message>
        <source>Compare with saved list…</source>
        <translation>저장된 목록과 비교…</translation>
    </message>
    <message>
        <source>Clear comparison</source>
        <translation>비교 지우기</translation>
    </message>
    <message>
        <source>Snapshot</source>
        <translation>스냅샷</translation>
    </message>
    <message>
        <source>Refresh snapshots</source>
        <translation>스냅샷 새로 고침</translation>
    </message>
</context>
<context>
    <name>SnapshotTexts</name>
    <message>
        <source>Loading…</source>
        <translation>불러오는 중…</translation>
    </message>
    <message>
        <source>No snapshot</source>
        <translation>스냅샷 없음</translation>
    </message>
    <message>
        <source>Image too large</source>
        <translation>이미지가 너무 큼</translation>
    </message>
    <message>
        <source>Broken image</source>
        <translation>손상된 이미지</translation>
    </message>
    <message>
        <source>Timed out</source>
        <translation>시간 초과</translation>
    </message>
    <message>
        <source>Refused the credentials</source>
        <translation>인증 정보 거부됨</translation>
    </message>
    <message>
        <source>Certificate changed</source>
        <translation>인증서 변경됨</translation>
    </message>
    <message>
        <source>Snapshot failed</source>
        <translation>스냅샷 실패</translation>
    </message>
    <message>
        <source>Snapshot</source>
        <translation>스냅샷</translation>
    </message>
    <message>
        <source>Snapshot, %1 x %2 pixels, taken %3</source>
        <translation>스냅샷, %1 x %2 픽셀, 촬영 %3</translation>
    </message>
    <message>
        <source>this address is never contacted</source>
        <translation>이 주소에는 연결하지 않습니다</translation>
    </message>
    <message>
        <source>the reply came from another address; refresh to ask it</source>
        <translation>응답이 다른 주소에서 왔습니다. 새로 고침하면 요청합니다</translation>
    </message>
</context>
<context>
    <name>orv::AddressPlanCommand</name>
    <message>
        <source>%1 mask %2 gateway %3</source>
        <translation>%1 마스크 %2 게이트웨이 %3</translation>
    </message>
    <message>
        <source>ok</source>
        <translation>정상</translation>
    </message>
    <message>
        <source>no camera found with this MAC</source>
        <translation>이 MAC의 카메라를 찾지 못했습니다</translation>
    </message>
    <message>
        <source>no camera found with this serial</source>
        <translation>이 일련번호의 카메라를 찾지 못했습니다</translation>
    </message>
    <message>
        <source>claimed by %1 devices (%2)</source>
        <translation>장치 %1대가 자기 것이라고 합니다 (%2)</translation>
    </message>
    <message>
        <source>the camera is also on line %1</source>
        <translation>이 카메라는 %1번째 줄에도 있습니다</translation>
    </message>
    <message>
        <source>the address is also on line %1</source>
        <translation>이 주소는 %1번째 줄에도 있습니다</translation>
    </message>
    <message>
        <source>already used by %1</source>
        <translation>이미 %1이(가) 사용 중입니다</translation>
    </message>
    <message>
        <source>something answers at this address (MAC %1)</source>
        <translation>이 주소에서 무언가 응답합니다 (MAC %1)</translation>
    </message>
    <message>
        <source>something answers at this address</source>
        <translation>이 주소에서 무언가 응답합니다</translation>
    </message>
    <message>
        <source>outside the subnet of adapter %1 (%2 mask %3)</source>
        <translation>어댑터 %1의 서브넷 밖입니다 (%2 마스크 %3)</translation>
    </message>
    <message>
        <source>Apply address plan</source>
        <translation>주소 계획 적용</translation>
    </message>
    <message>
        <source>address plans (*.csv);;all files (*)</source>
        <translation>주소 계획 (*.csv);;모든 파일 (*)</translation>
    </message>
    <message>
        <source>The address plan %1 cannot be used:
%2

Nothing was sent.</source>
        <translation>주소 계획 %1을(를) 사용할 수 없습니다:
%2

아무것도 보내지 않았습니다.</translation>
    </message>
    <message>
        <source>not a regular file</source>
        <translation>일반 파일이 아닙니다</translation>
    </message>
    <message>
        <source>larger than %1 KiB</source>
        <translation>%1 KiB보다 큽니다</translation>
    </message>
    <message>
        <source>the file is empty</source>
        <translation>파일이 비어 있습니다</translation>
    </message>
    <message>
        <source>Judging the address plan: asking the network whether its addresses are in use…</source>
        <translation>주소 계획을 검토하는 중: 주소가 사용 중인지 네트워크에 묻고 있습니다…</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>취소</translation>
    </message>
    <message>
        <source>the camera list changed while the plan was judged</source>
        <translation>계획을 검토하는 동안 카메라 목록이 바뀌었습니다</translation>
    </message>
</context>
<context>
    <name>orv::CAddressPlanDlg</name>
    <message>
        <source>Address plan</source>
        <translation>주소 계획</translation>
    </message>
    <message>
        <source>The address plan %1, row by row. Nothing has been sent. Rows with a fault are not sent: remove them from the plan to apply the others.</source>
        <translation>주소 계획 %1의 각 행입니다. 아직 아무것도 보내지 않았습니다. 문제가 있는 행은 보내지 않습니다: 나머지를 적용하려면 그 행을 계획에서 빼십시오.</translation>
    </message>
    <message>
        <source>Line</source>
        <translation>줄</translation>
    </message>
    <message>
        <source>MAC</source>
        <translation>MAC</translation>
    </message>
    <message>
        <source>Serial</source>
        <translation>일련번호</translation>
    </message>
    <message>
        <source>Camera</source>
        <translation>카메라</translation>
    </message>
    <message>
        <source>New settings</source>
        <translation>새 설정</translation>
    </message>
    <message>
        <source>Verdict</source>
        <translation>판정</translation>
    </message>
    <message>
        <source>Remove rows with faults</source>
        <translation>문제가 있는 행 빼기</translation>
    </message>
    <message>
        <source>Apply</source>
        <translation>적용</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>취소</translation>
    </message>
    <message>
        <source>No row is left in the plan.</source>
        <translation>계획에 남은 행이 없습니다.</translation>
    </message>
    <message>
        <source>1 row has a fault</source>
        <translation>1개 행에 문제가 있습니다</translation>
    </message>
    <message>
        <source>%1 rows have faults</source>
        <translation>%1개 행에 문제가 있습니다</translation>
    </message>
    <message>
        <source>No fault: 1 camera gets its new settings</source>
        <translation>문제 없음: 카메라 1대가 새 설정을 받습니다</translation>
    </message>
    <message>
        <source>No fault: %1 cameras get their new settings</source>
        <translation>문제 없음: 카메라 %1대가 새 설정을 받습니다</translation>
    </message>
</context>
<context>
    <name>orv::CAdvDiscoveryDlg</name>
    <message>
        <source>Discovery (Retry mode)</source>
        <translation>검색 (재시도 모드)</translation>
    </message>
    <message>
        <source>Discovery with full info.</source>
        <translation>전체 정보로 검색.</translation>
    </message>
    <message>
        <source>Retry count : </source>
        <translation>재시도 횟수 : </translation>
    </message>
    <message>
        <source>Discovery</source>
        <translation>검색</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>취소</translation>
    </message>
</context>
<context>
    <name>orv::CChangePasswordDlg</name>
    <message>
        <source>Change password</source>
        <translation>비밀번호 변경</translation>
    </message>
    <message>
        <source>A new password for this camera account on the selected camera.</source>
        <translation>선택한 카메라에서 이 카메라 계정의 새 비밀번호입니다.</translation>
    </message>
    <message>
        <source>A new password for this camera account on the %1 selected cameras.</source>
        <translation>선택한 카메라 %1대에서 이 카메라 계정의 새 비밀번호입니다.</translation>
    </message>
    <message>
        <source>User name:</source>
        <translation>사용자 이름:</translation>
    </message>
    <message>
        <source>One new password for all cameras</source>
        <translation>모든 카메라에 같은 새 비밀번호</translation>
    </message>
    <message>
        <source>New password:</source>
        <translation>새 비밀번호:</translation>
    </message>
    <message>
        <source>Again:</source>
        <translation>다시 입력:</translation>
    </message>
    <message>
        <source>A strong generated password for each camera</source>
        <translation>카메라마다 생성된 강력한 비밀번호</translation>
    </message>
    <message>
        <source>%1 letters and digits from the system&apos;s random generator, shown once at the end</source>
        <translation>시스템 난수 생성기로 만든 문자와 숫자 %1자, 끝에 한 번만 표시</translation>
    </message>
    <message>
        <source>Try on the first</source>
        <translation>처음</translation>
    </message>
    <message>
        <source>0 (all at once)</source>
        <translation>0 (모두 동시에)</translation>
    </message>
    <message>
        <source>cameras, then ask before the rest</source>
        <translation>대에 먼저 시도한 뒤 나머지 전에 묻기</translation>
    </message>
    <message>
        <source>The desktop&apos;s secret store is not available (%1): the new passwords are used until Orvandel closes, not kept.</source>
        <translation>데스크톱의 비밀 저장소를 사용할 수 없습니다 (%1): 새 비밀번호는 저장되지 않고 Orvandel을 닫을 때까지만 사용됩니다.</translation>
    </message>
    <message>
        <source>Type the camera account&apos;s user name.</source>
        <translation>카메라 계정의 사용자 이름을 입력하십시오.</translation>
    </message>
    <message>
        <source>Type the new password twice.</source>
        <translation>새 비밀번호를 두 번 입력하십시오.</translation>
    </message>
    <message>
        <source>The two passwords differ.</source>
        <translation>두 비밀번호가 다릅니다.</translation>
    </message>
    <message>
        <source>This password cannot be sent: at most 64 bytes, no control characters.</source>
        <translation>이 비밀번호는 보낼 수 없습니다: 최대 64바이트, 제어 문자 없음.</translation>
    </message>
</context>
<context>
    <name>orv::CConfigDlgBar</name>
    <message>
        <source>IP Setting</source>
        <translation>IP 설정</translation>
    </message>
    <message>
        <source>Unicast Discovery</source>
        <translation>유니캐스트 검색</translation>
    </message>
    <message>
        <source>From</source>
        <translation>시작</translation>
    </message>
    <message>
        <source>To</source>
        <translation>끝</translation>
    </message>
    <message>
        <source>Ports</source>
        <translation>포트</translation>
    </message>
    <message>
        <source>Protocol</source>
        <translation>프로토콜</translation>
    </message>
    <message>
        <source>All</source>
        <translation>전체</translation>
    </message>
    <message>
        <source>Broadcast</source>
        <translation>브로드캐스트</translation>
    </message>
    <message>
        <source>PC IP Address</source>
        <translation>PC IP 주소</translation>
    </message>
    <message>
        <source>Serial No</source>
        <translation>일련번호</translation>
    </message>
    <message>
        <source>Mac Address</source>
        <translation>MAC 주소</translation>
    </message>
    <message>
        <source>APIPA</source>
        <translation>APIPA</translation>
    </message>
    <message>
        <source>DHCP</source>
        <translation>DHCP</translation>
    </message>
    <message>
        <source>STATIC</source>
        <translation>고정</translation>
    </message>
    <message>
        <source>IP Address</source>
        <translation>IP 주소</translation>
    </message>
    <message>
        <source>Subnet mask</source>
        <translation>서브넷 마스크</translation>
    </message>
    <message>
        <source>Gateway</source>
        <translation>게이트웨이</translation>
    </message>
</context>
<context>
    <name>orv::CCredentialsDlg</name>
    <message>
        <source>User name and password sent to the cameras with every request.</source>
        <translation>모든 요청과 함께 카메라에 보내는 사용자 이름과 암호입니다.</translation>
    </message>
    <message>
        <source>(unchanged)</source>
        <translation>(변경 없음)</translation>
    </message>
    <message>
        <source>User name:</source>
        <translation>사용자 이름:</translation>
    </message>
    <message>
        <source>Password:</source>
        <translation>암호:</translation>
    </message>
    <message>
        <source>Default for all cameras</source>
        <translation>모든 카메라의 기본값</translation>
    </message>
    <message>
        <source>Only the selected cameras (%1), by MAC address</source>
        <translation>선택한 카메라만 (%1대), MAC 주소별</translation>
    </message>
    <message>
        <source>ORVANDEL_USER or ORVANDEL_PASSWORD is set: at the next start those values are used instead of the stored ones.</source>
        <translation>ORVANDEL_USER 또는 ORVANDEL_PASSWORD가 설정되어 있습니다: 다음 시작 때 저장된 값 대신 그 값을 사용합니다.</translation>
    </message>
    <message>
        <source>no secret store</source>
        <translation>비밀 저장소 없음</translation>
    </message>
    <message>
        <source>The password could not be stored in the desktop&apos;s secret store (%1).
It is used until Orvandel closes.</source>
        <translation>암호를 데스크톱의 비밀 저장소에 저장하지 못했습니다 (%1).
Orvandel을 닫을 때까지 사용합니다.</translation>
    </message>
    <message>
        <source>Use the default for the selected cameras</source>
        <translation>선택한 카메라에 기본 계정 사용</translation>
    </message>
    <message>
        <source>Forget the selected cameras&apos; own user name and password; they use the default account again.</source>
        <translation>선택한 카메라의 개별 사용자 이름과 암호를 지웁니다. 해당 카메라는 다시 기본 계정을 사용합니다.</translation>
    </message>
    <message>
        <source>Use until Orvandel closes</source>
        <translation>Orvandel을 닫을 때까지 사용</translation>
    </message>
    <message>
        <source>The system&apos;s password store is not available (%1). Start or unlock your desktop&apos;s keyring (GNOME Keyring, KWallet) and open this dialog again. Until then, &quot;%2&quot; uses the entries for this run only.</source>
        <translation>시스템 암호 저장소를 사용할 수 없습니다 (%1). 데스크톱의 키링(GNOME Keyring, KWallet)을 시작하거나 잠금을 해제한 뒤 이 대화 상자를 다시 여십시오. 그때까지 &quot;%2&quot;는 입력한 내용을 이번 실행에만 사용합니다.</translation>
    </message>
    <message>
        <source>Saving needs the system&apos;s password store.</source>
        <translation>저장하려면 시스템 암호 저장소가 필요합니다.</translation>
    </message>
    <message>
        <source>unknown error</source>
        <translation>알 수 없는 오류</translation>
    </message>
    <message>
        <source>The selected cameras use the default account again.</source>
        <translation>선택한 카메라는 다시 기본 계정을 사용합니다.</translation>
    </message>
    <message>
        <source> Their own passwords could not be removed from the system&apos;s password store (%1); they are no longer used.</source>
        <translation> 개별 암호를 시스템 암호 저장소에서 지우지 못했습니다 (%1). 해당 암호는 더 이상 사용되지 않습니다.</translation>
    </message>
</context>
<context>
    <name>orv::CDiscoveryDlg</name>
    <message>
        <source>Stop</source>
        <translation>중지</translation>
    </message>
    <message>
        <source>Request firmware version info to &apos;%1&apos;</source>
        <translation>&apos;%1&apos;에 펌웨어 버전 정보 요청</translation>
    </message>
    <message>
        <source>Found &apos;%1&apos;</source>
        <translation>&apos;%1&apos; 발견</translation>
    </message>
    <message>
        <source>Stopping...</source>
        <translation>중지하는 중...</translation>
    </message>
</context>
<context>
    <name>orv::CEditIPSub</name>
    <message>
        <source>%1 is not between 0 and 255</source>
        <translation>%1은(는) 0에서 255 사이가 아닙니다</translation>
    </message>
</context>
<context>
    <name>orv::CFirmwareDlg</name>
    <message>
        <source>Selected &apos;%1&apos; file
</source>
        <translation>선택한 파일: &apos;%1&apos;
</translation>
    </message>
    <message>
        <source>%1 bytes, SHA-256 %2
</source>
        <translation>%1바이트, SHA-256 %2
</translation>
    </message>
    <message>
        <source>Update Firmware Will Take a few minutes.<byte value="xd"/>
<byte value="xd"/>
Continue?</source>
        <translation>펌웨어 업데이트는 몇 분 정도 걸립니다.<byte value="xd"/>
<byte value="xd"/>
계속하시겠습니까?</translation>
    </message>
    <message>
        <source>Update Firmware</source>
        <translation>펌웨어 업데이트</translation>
    </message>
    <message>
        <source>File:</source>
        <translation>파일:</translation>
    </message>
    <message>
        <source>Size:</source>
        <translation>크기:</translation>
    </message>
    <message>
        <source>%1 bytes</source>
        <translation>%1바이트</translation>
    </message>
    <message>
        <source>SHA-256:</source>
        <translation>SHA-256:</translation>
    </message>
    <message>
        <source>all at once</source>
        <translation>모두 동시에</translation>
    </message>
    <message>
        <source>Uploads at a time:</source>
        <translation>동시 업로드 수:</translation>
    </message>
    <message>
        <source>never</source>
        <translation>중지 안 함</translation>
    </message>
    <message>
        <source>Once this many cameras have failed, no new upload starts; those under way finish, and the rest read &quot;not started&quot;. With the checks on, a camera that did not report the new firmware has failed.</source>
        <translation>이 수만큼 카메라가 실패하면 새 업로드를 시작하지 않습니다. 진행 중인 업로드는 끝까지 진행되고, 나머지는 &quot;not started&quot;로 표시됩니다. 확인이 켜져 있으면 새 펌웨어를 보고하지 않은 카메라도 실패로 셉니다.</translation>
    </message>
    <message>
        <source>Stop after failures:</source>
        <translation>실패 후 중지:</translation>
    </message>
</context>
<context>
    <name>orv::CHttpCmdDlg</name>
    <message>
        <source>HTTP Command</source>
        <translation>HTTP 명령</translation>
    </message>
    <message>
        <source>&lt;Send&gt; - GET (edit box text) HTTP/1.1</source>
        <translation>&lt;보내기&gt; - GET (입력란 텍스트) HTTP/1.1</translation>
    </message>
    <message>
        <source>Send</source>
        <translation>보내기</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>닫기</translation>
    </message>
    <message>
        <source> (total : %1)</source>
        <translation> (전체 : %1)</translation>
    </message>
    <message>
        <source>The previous command is still running. Wait for its results.</source>
        <translation>이전 명령이 아직 실행 중입니다. 결과를 기다리십시오.</translation>
    </message>
    <message>
        <source>Enter Parameter Value</source>
        <translation>매개변수 값을 입력하십시오</translation>
    </message>
    <message>
        <source>The path contains a control character (such as a line break or a tab). Remove it and send again.</source>
        <translation>경로에 제어 문자(줄 바꿈이나 탭 등)가 있습니다. 제거하고 다시 보내십시오.</translation>
    </message>
</context>
<context>
    <name>orv::CIPAddressCtrlEx</name>
    <message>
        <source>Octet %1</source>
        <translation>옥텟 %1</translation>
    </message>
</context>
<context>
    <name>orv::CKeyChangedDlg</name>
    <message>
        <source>Certificate changed</source>
        <translation>인증서 변경됨</translation>
    </message>
    <message>
        <source>The certificate key of 1 camera changed since it was pinned. Nothing was sent to it.</source>
        <translation>카메라 1대의 인증서 키가 고정된 뒤 바뀌었습니다. 이 카메라에는 아무것도 보내지 않았습니다.</translation>
    </message>
    <message>
        <source>The certificate key of %1 cameras changed since they were pinned. Nothing was sent to them.</source>
        <translation>카메라 %1대의 인증서 키가 고정된 뒤 바뀌었습니다. 이 카메라들에는 아무것도 보내지 않았습니다.</translation>
    </message>
    <message>
        <source>pinned key: %1</source>
        <translation>고정된 키: %1</translation>
    </message>
    <message>
        <source>new key:    %1</source>
        <translation>새 키:     %1</translation>
    </message>
    <message>
        <source>… and %1 more</source>
        <translation>… 외 %1대</translation>
    </message>
    <message>
        <source>A new key can mean that the camera&apos;s certificate was replaced, or that another device answers in its place. Accept the new keys only when you know they were replaced: their pins are removed, and the next request to each camera pins the key it shows then. Accepting sends nothing: run the command again afterwards.</source>
        <translation>새 키는 카메라의 인증서가 교체되었다는 뜻일 수도 있고, 다른 장치가 그 카메라 대신 응답한다는 뜻일 수도 있습니다. 인증서가 교체된 것을 알 때만 새 키를 받아들이십시오. 받아들이면 고정된 키가 지워지고, 각 카메라에 보내는 다음 요청이 그때 카메라가 보여 주는 키를 고정합니다. 받아들여도 아무것도 보내지 않습니다. 그 다음에 명령을 다시 실행하십시오.</translation>
    </message>
    <message>
        <source>Accept the new keys</source>
        <translation>새 키 받아들이기</translation>
    </message>
    <message>
        <source>Keep refusing</source>
        <translation>계속 거부</translation>
    </message>
</context>
<context>
    <name>orv::CMainFrame</name>
    <message>
        <source>HTTP command</source>
        <translation>HTTP 명령</translation>
    </message>
    <message>
        <source>After each reboot, factory default, IP update and firmware update, check that the camera came back, answers at its new address, runs its new firmware</source>
        <translation>재부팅, 공장 초기화, IP 업데이트, 펌웨어 업데이트 후마다 카메라가 돌아왔는지, 새 주소에서 응답하는지, 새 펌웨어로 동작하는지 확인합니다</translation>
    </message>
    <message>
        <source>Standard</source>
        <translation>표준</translation>
    </message>
    <message>
        <source>Configuration</source>
        <translation>구성</translation>
    </message>
    <message>
        <source>IP is incorrect.</source>
        <translation>IP가 올바르지 않습니다.</translation>
    </message>
    <message>
        <source>Discovery oru-camera</source>
        <translation>검색 oru-camera</translation>
    </message>
    <message>
        <source>Quick discovery oru-camera</source>
        <translation>빠른 검색 oru-camera</translation>
    </message>
    <message>
        <source>Total : %1</source>
        <translation>전체 : %1</translation>
    </message>
    <message>
        <source>Retry ( %1 / %2 )</source>
        <translation>재시도 ( %1 / %2 )</translation>
    </message>
    <message>
        <source>receiving firmware</source>
        <translation>펌웨어를 받는 중</translation>
    </message>
    <message>
        <source>being rebooted</source>
        <translation>재부팅 중</translation>
    </message>
    <message>
        <source>being reset to factory defaults</source>
        <translation>공장 초기화 중</translation>
    </message>
    <message>
        <source>receiving new IP settings</source>
        <translation>새 IP 설정을 받는 중</translation>
    </message>
    <message>
        <source>1 camera is still %1. Quit anyway?</source>
        <translation>카메라 1대가 아직 %1입니다. 그래도 종료하시겠습니까?</translation>
    </message>
    <message>
        <source>%1 cameras are still %2. Quit anyway?</source>
        <translation>카메라 %1대가 아직 %2입니다. 그래도 종료하시겠습니까?</translation>
    </message>
    <message>
        <source>End the checks that wait for cameras; those cameras read &quot;not checked&quot;</source>
        <translation>카메라를 기다리는 확인을 끝냅니다. 해당 카메라는 &quot;확인 안 함&quot;으로 표시됩니다</translation>
    </message>
    <message>
        <source>&amp;File</source>
        <translation>파일(&amp;F)</translation>
    </message>
    <message>
        <source>Export &amp;text...</source>
        <translation>텍스트로 내보내기(&amp;T)...</translation>
    </message>
    <message>
        <source>Export &amp;Excel...</source>
        <translation>Excel로 내보내기(&amp;E)...</translation>
    </message>
    <message>
        <source>&amp;Quit</source>
        <translation>끝내기(&amp;Q)</translation>
    </message>
    <message>
        <source>&amp;Camera</source>
        <translation>카메라(&amp;C)</translation>
    </message>
    <message>
        <source>&amp;Quick discovery (IP only)</source>
        <translation>빠른 검색 (IP만)(&amp;Q)</translation>
    </message>
    <message>
        <source>&amp;Discovery (with full info)</source>
        <translation>검색 (전체 정보)(&amp;D)</translation>
    </message>
    <message>
        <source>&amp;Advanced discovery (retry mode)...</source>
        <translation>고급 검색 (재시도 모드)(&amp;A)...</translation>
    </message>
    <message>
        <source>&amp;IP update</source>
        <translation>IP 업데이트(&amp;I)</translation>
    </message>
    <message>
        <source>&amp;Reboot</source>
        <translation>재부팅(&amp;R)</translation>
    </message>
    <message>
        <source>&amp;Factory default</source>
        <translation>공장 초기화(&amp;F)</translation>
    </message>
    <message>
        <source>Fir&amp;mware update...</source>
        <translation>펌웨어 업데이트(&amp;M)...</translation>
    </message>
    <message>
        <source>&amp;Web page</source>
        <translation>웹 페이지(&amp;W)</translation>
    </message>
    <message>
        <source>&amp;HTTP command...</source>
        <translation>HTTP 명령(&amp;H)...</translation>
    </message>
    <message>
        <source>&amp;Tools</source>
        <translation>도구(&amp;T)</translation>
    </message>
    <message>
        <source>Device &amp;credentials...</source>
        <translation>장치 인증 정보(&amp;C)...</translation>
    </message>
    <message>
        <source>C&amp;heck changes</source>
        <translation>변경 확인(&amp;H)</translation>
    </message>
    <message>
        <source>&amp;Stop checking</source>
        <translation>확인 중지(&amp;S)</translation>
    </message>
    <message>
        <source>Customize &amp;toolbars...</source>
        <translation>도구 모음 사용자 지정(&amp;T)...</translation>
    </message>
    <message>
        <source>The IP update was not started: %1.</source>
        <translation>IP 업데이트를 시작하지 않았습니다: %1.</translation>
    </message>
    <message>
        <source>Update IP</source>
        <translation>IP 업데이트</translation>
    </message>
    <message>
        <source>Checking 1 camera</source>
        <translation>카메라 1대 확인 중</translation>
    </message>
    <message>
        <source>Checking %1 cameras</source>
        <translation>카메라 %1대 확인 중</translation>
    </message>
    <message>
        <source>Try HTTPS on port 443 first; the camera&apos;s HTTP port only when 443 accepts no connection</source>
        <translation>먼저 443 포트로 HTTPS를 시도하고, 443이 연결을 받지 않을 때만 카메라의 HTTP 포트를 사용합니다</translation>
    </message>
    <message>
        <source>HTTPS &amp;first</source>
        <translation>HTTPS 우선(&amp;F)</translation>
    </message>
    <message>
        <source>The pinned keys could not be removed: %1</source>
        <translation>고정된 키를 지울 수 없습니다: %1</translation>
    </message>
    <message>
        <source>Certificate changed</source>
        <translation>인증서 변경됨</translation>
    </message>
    <message>
        <source>1 pinned key removed: the next request pins the key the camera shows then</source>
        <translation>고정된 키 1개를 지웠습니다. 다음 요청이 그때 카메라가 보여 주는 키를 고정합니다</translation>
    </message>
    <message>
        <source>%1 pinned keys removed: the next request to each camera pins the key it shows then</source>
        <translation>고정된 키 %1개를 지웠습니다. 각 카메라에 보내는 다음 요청이 그때 카메라가 보여 주는 키를 고정합니다</translation>
    </message>
    <message>
        <source>receiving a new password</source>
        <translation>새 비밀번호를 받는 중</translation>
    </message>
    <message>
        <source>Set &amp;time...</source>
        <translation>시간 설정(&amp;T)...</translation>
    </message>
    <message>
        <source>having their clock set</source>
        <translation>시간을 설정하는 중입니다</translation>
    </message>
    <message>
        <source>Apply address &amp;plan…</source>
        <translation>주소 계획 적용(&amp;P)…</translation>
    </message>
    <message>
        <source>Chan&amp;ge password…</source>
        <translation>비밀번호 변경(&amp;G)…</translation>
    </message>
    <message>
        <source>&amp;Save list…</source>
        <translation>목록 저장(&amp;S)…</translation>
    </message>
    <message>
        <source>&amp;Compare with saved list…</source>
        <translation>저장된 목록과 비교(&amp;C)…</translation>
    </message>
    <message>
        <source>C&amp;lear comparison</source>
        <translation>비교 지우기(&amp;L)</translation>
    </message>
    <message>
        <source>Show a still image of every camera beside its row, fetched after each discovery</source>
        <translation>각 카메라의 정지 이미지를 행 옆에 표시합니다 (검색할 때마다 가져옴)</translation>
    </message>
    <message>
        <source>Fetch the selected cameras&apos; images again</source>
        <translation>선택한 카메라의 이미지를 다시 가져옵니다</translation>
    </message>
    <message>
        <source>S&amp;napshots</source>
        <translation>스냅샷(&amp;N)</translation>
    </message>
    <message>
        <source>R&amp;efresh snapshots</source>
        <translation>스냅샷 새로 고침(&amp;E)</translation>
    </message>
</context>
<context>
    <name>orv::CNewPasswordsDlg</name>
    <message>
        <source>New passwords</source>
        <translation>새 비밀번호</translation>
    </message>
    <message>
        <source>These passwords are not shown again. Orvandel keeps them in the desktop&apos;s secret store, by the cameras&apos; MAC addresses; copy them now if you need them elsewhere.</source>
        <translation>이 비밀번호는 다시 표시되지 않습니다. Orvandel은 카메라의 MAC 주소별로 데스크톱의 비밀 저장소에 보관합니다. 다른 곳에 필요하면 지금 복사하십시오.</translation>
    </message>
    <message>
        <source>These passwords are not shown again, and Orvandel keeps them only until it closes (the desktop&apos;s secret store is not available): copy them now.</source>
        <translation>이 비밀번호는 다시 표시되지 않으며, Orvandel은 닫을 때까지만 보관합니다 (데스크톱의 비밀 저장소를 사용할 수 없음): 지금 복사하십시오.</translation>
    </message>
    <message>
        <source>Copy</source>
        <translation>복사</translation>
    </message>
</context>
<context>
    <name>orv::COrvandelView</name>
    <message>
        <source>After the firmware is updated, an automatic rebooting will write the systems file. Please do not turn the camera off until the automatic rebooting has completed.

It normally takes about 2 minutes for the system to automatically reboot. If power shuts off during the system file writing process, please contact our technical support team.</source>
        <translation>펌웨어가 업데이트되면 자동 재부팅 중에 시스템 파일을 기록합니다. 자동 재부팅이 끝날 때까지 카메라의 전원을 끄지 마십시오.

시스템이 자동으로 재부팅되기까지 보통 약 2분이 걸립니다. 시스템 파일을 기록하는 중에 전원이 꺼지면 기술 지원팀에 문의하십시오.</translation>
    </message>
    <message>
        <source>no result</source>
        <translation>결과 없음</translation>
    </message>
    <message>
        <source>  … and %1 more</source>
        <translation>  … 외 %1대</translation>
    </message>
    <message>
        <source>Total : 0</source>
        <translation>전체 : 0</translation>
    </message>
    <message>
        <source>Selected : 0</source>
        <translation>선택 : 0</translation>
    </message>
    <message>
        <source>Selected : %1</source>
        <translation>선택 : %1</translation>
    </message>
    <message>
        <source>Reboot selected cameras?
[Total %1]</source>
        <translation>선택한 카메라를 재부팅하시겠습니까?
[전체 %1]</translation>
    </message>
    <message>
        <source>Reboot</source>
        <translation>재부팅</translation>
    </message>
    <message>
        <source>Reset selected cameras?
[Total %1]</source>
        <translation>선택한 카메라를 초기화하시겠습니까?
[전체 %1]</translation>
    </message>
    <message>
        <source>Factory default(Reset)</source>
        <translation>공장 초기화(리셋)</translation>
    </message>
    <message>
        <source>Update IP selected cameras?
[Total %1]</source>
        <translation>선택한 카메라의 IP를 업데이트하시겠습니까?
[전체 %1]</translation>
    </message>
    <message>
        <source>Update IP</source>
        <translation>IP 업데이트</translation>
    </message>
    <message>
        <source>
Addressing: DHCP</source>
        <translation>
주소 지정: DHCP</translation>
    </message>
    <message>
        <source>
Addressing: APIPA (169.254.0.0/16)</source>
        <translation>
주소 지정: APIPA (169.254.0.0/16)</translation>
    </message>
    <message>
        <source>DHCP</source>
        <translation>DHCP</translation>
    </message>
    <message>
        <source>APIPA</source>
        <translation>APIPA</translation>
    </message>
    <message>
        <source>
  … and %1 more</source>
        <translation>
  … 외 %1대</translation>
    </message>
    <message>
        <source>Update Firmware</source>
        <translation>펌웨어 업데이트</translation>
    </message>
    <message>
        <source>Update Firmware Will Take a few minutes.
Continue?
[Total %1]</source>
        <translation>펌웨어 업데이트는 몇 분 정도 걸립니다.
계속하시겠습니까?
[전체 %1]</translation>
    </message>
    <message>
        <source>firmware files (*.dat *.bin)</source>
        <translation>펌웨어 파일 (*.dat *.bin)</translation>
    </message>
    <message>
        <source>Could not read firmware file</source>
        <translation>펌웨어 파일을 읽지 못했습니다</translation>
    </message>
    <message>
        <source>Firmware Update</source>
        <translation>펌웨어 업데이트</translation>
    </message>
    <message>
        <source>HTTP Command</source>
        <translation>HTTP 명령</translation>
    </message>
    <message>
        <source>Completed</source>
        <translation>완료</translation>
    </message>
    <message>
        <source>

%1 of %2 cameras did what was asked. Not as asked:
</source>
        <translation>

카메라 %2대 중 %1대가 요청대로 수행했습니다. 요청대로 되지 않은 카메라:
</translation>
    </message>
    <message>
        <source>

Check: </source>
        <translation>

확인: </translation>
    </message>
    <message>
        <source>%1 of the selected cameras are still busy with a command or its check:
</source>
        <translation>선택한 카메라 중 %1대가 아직 명령 또는 확인을 진행 중입니다:
</translation>
    </message>
    <message>
        <source>

Wait for their results, stop the checks, or select other cameras.</source>
        <translation>

결과를 기다리거나, 확인을 중지하거나, 다른 카메라를 선택하십시오.</translation>
    </message>
    <message>
        <source>and %1 more</source>
        <translation>외 %1대</translation>
    </message>
    <message>
        <source>1 camera accepts only Basic authentication over plain HTTP: anyone on the network can read the password. Send it to this camera?</source>
        <translation>카메라 1대가 암호화되지 않은 HTTP의 Basic 인증만 받습니다: 네트워크의 누구나 비밀번호를 읽을 수 있습니다. 이 카메라에 비밀번호를 보내시겠습니까?</translation>
    </message>
    <message>
        <source>%1 cameras accept only Basic authentication over plain HTTP: anyone on the network can read the password. Send it to these cameras?</source>
        <translation>카메라 %1대가 암호화되지 않은 HTTP의 Basic 인증만 받습니다: 네트워크의 누구나 비밀번호를 읽을 수 있습니다. 이 카메라들에 비밀번호를 보내시겠습니까?</translation>
    </message>
    <message>
        <source>Remember for these cameras</source>
        <translation>이 카메라들에 대해 기억</translation>
    </message>
    <message>
        <source>

The change log could not be written: %1</source>
        <translation>

변경 기록을 쓸 수 없습니다: %1</translation>
    </message>
    <message>
        <source>

No new upload after %1 failures: %2 cameras not started.</source>
        <translation>

%1번 실패한 뒤로 새 업로드를 시작하지 않았습니다: 카메라 %2대는 시작되지 않았습니다.</translation>
    </message>
    <message>
        <source>Change password</source>
        <translation>비밀번호 변경</translation>
    </message>
    <message>
        <source>Set time</source>
        <translation>시간 설정</translation>
    </message>
    <message>
        <source>no secret store</source>
        <translation>비밀 저장소 없음</translation>
    </message>
    <message>
        <source>not sent: no MAC address to keep the password by</source>
        <translation>보내지 않음: 비밀번호를 보관할 MAC 주소 없음</translation>
    </message>
    <message>
        <source>1 camera is reached over plain HTTP: anyone on the network can read its new password on the way. Send it to this camera?</source>
        <translation>카메라 1대가 암호화되지 않은 HTTP로 연결됩니다: 네트워크의 누구나 전송 중인 새 비밀번호를 읽을 수 있습니다. 이 카메라에 보내시겠습니까?</translation>
    </message>
    <message>
        <source>%1 cameras are reached over plain HTTP: anyone on the network can read their new password on the way. Send it to these cameras?</source>
        <translation>카메라 %1대가 암호화되지 않은 HTTP로 연결됩니다: 네트워크의 누구나 전송 중인 새 비밀번호를 읽을 수 있습니다. 이 카메라들에 보내시겠습니까?</translation>
    </message>
    <message>
        <source>Yes also allows Basic authentication to them until Orvandel closes. No leaves them out; over HTTPS no such word is needed.</source>
        <translation>예를 누르면 Orvandel을 닫을 때까지 이 카메라들에 Basic 인증도 허용됩니다. 아니요를 누르면 이 카메라들은 제외됩니다. HTTPS에서는 이런 허락이 필요하지 않습니다.</translation>
    </message>
    <message>
        <source>not sent: plain HTTP</source>
        <translation>보내지 않음: 암호화되지 않은 HTTP</translation>
    </message>
    <message>
        <source>No random bytes for the new passwords; nothing was sent.</source>
        <translation>새 비밀번호를 만들 난수를 얻지 못했습니다. 아무것도 보내지 않았습니다.</translation>
    </message>
    <message>
        <source>no longer listed</source>
        <translation>목록에 더 이상 없음</translation>
    </message>
    <message>
        <source>%1 of %2 cameras took the new password. Change the other %3?</source>
        <translation>카메라 %2대 중 %1대가 새 비밀번호를 받았습니다. 나머지 %3대도 변경하시겠습니까?</translation>
    </message>
    <message>
        <source>not sent</source>
        <translation>보내지 않음</translation>
    </message>
    <message>
        <source>%1 of %2 cameras took the new password; Orvandel uses it for them from now on. The others keep their old password, and Orvandel keeps using it for them.</source>
        <translation>카메라 %2대 중 %1대가 새 비밀번호를 받았습니다. Orvandel은 이제부터 그 카메라들에 새 비밀번호를 사용합니다. 나머지 카메라는 이전 비밀번호를 유지하며, Orvandel도 계속 이전 비밀번호를 사용합니다.</translation>
    </message>
    <message>
        <source>

The desktop&apos;s secret store is not available: the new passwords are used until Orvandel closes.</source>
        <translation>

데스크톱의 비밀 저장소를 사용할 수 없습니다: 새 비밀번호는 Orvandel을 닫을 때까지 사용됩니다.</translation>
    </message>
    <message>
        <source>

The desktop&apos;s secret store could not keep the new passwords (%1): they are used until Orvandel closes.</source>
        <translation>

데스크톱의 비밀 저장소가 새 비밀번호를 보관하지 못했습니다 (%1): Orvandel을 닫을 때까지 사용됩니다.</translation>
    </message>
</context>
<context>
    <name>orv::CSetTimeDlg</name>
    <message>
        <source>Set time</source>
        <translation>시간 설정</translation>
    </message>
    <message>
        <source>Set the clock of 1 camera:</source>
        <translation>카메라 1대의 시계 설정:</translation>
    </message>
    <message>
        <source>Set the clock of %1 cameras:</source>
        <translation>카메라 %1대의 시계 설정:</translation>
    </message>
    <message>
        <source>From this PC (UTC)</source>
        <translation>이 PC에서 (UTC)</translation>
    </message>
    <message>
        <source>NTP servers:</source>
        <translation>NTP 서버:</translation>
    </message>
    <message>
        <source>pool.ntp.org, 192.168.0.1</source>
        <translation>pool.ntp.org, 192.168.0.1</translation>
    </message>
    <message>
        <source>Type one NTP server or more, separated by commas.</source>
        <translation>NTP 서버를 하나 이상 쉼표로 구분하여 입력하십시오.</translation>
    </message>
    <message>
        <source>Each NTP server is a dotted IPv4 address or a host name of letters, digits, &apos;.&apos; and &apos;-&apos;, at most %1 of them.</source>
        <translation>각 NTP 서버는 점으로 구분된 IPv4 주소이거나 문자, 숫자, &apos;.&apos;, &apos;-&apos;로 된 호스트 이름이며, 최대 %1개입니다.</translation>
    </message>
</context>
<context>
    <name>orv::CSnapshotPane</name>
    <message>
        <source>Taken %1</source>
        <translation>촬영 시각 %1</translation>
    </message>
</context>
<context>
    <name>orv::CToolbarCustomizeDlg</name>
    <message>
        <source>Add →</source>
        <translation>추가 →</translation>
    </message>
    <message>
        <source>Separator →</source>
        <translation>구분선 →</translation>
    </message>
    <message>
        <source>← Remove</source>
        <translation>← 제거</translation>
    </message>
    <message>
        <source>Up</source>
        <translation>위로</translation>
    </message>
    <message>
        <source>Down</source>
        <translation>아래로</translation>
    </message>
    <message>
        <source>New toolbar...</source>
        <translation>새 도구 모음...</translation>
    </message>
    <message>
        <source>Delete toolbar</source>
        <translation>도구 모음 삭제</translation>
    </message>
    <message>
        <source>Reset</source>
        <translation>초기화</translation>
    </message>
    <message>
        <source>Toolbar:</source>
        <translation>도구 모음:</translation>
    </message>
    <message>
        <source>Commands:</source>
        <translation>명령:</translation>
    </message>
    <message>
        <source>Buttons of the toolbar:</source>
        <translation>도구 모음의 단추:</translation>
    </message>
    <message>
        <source>Toolbar name:</source>
        <translation>도구 모음 이름:</translation>
    </message>
    <message>
        <source>Custom</source>
        <translation>사용자 정의</translation>
    </message>
</context>
<context>
    <name>orv::CameraListModel</name>
    <message>
        <source>
The reply came from %1.
%2</source>
        <translation>
응답은 %1에서 왔습니다.
%2</translation>
    </message>
    <message>
        <source>This address is never contacted.</source>
        <translation>이 주소로는 아무것도 보내지 않습니다.</translation>
    </message>
    <message>
        <source>Nothing is sent there unless you act on this camera.</source>
        <translation>이 카메라에 명령을 내리지 않는 한 그곳으로는 아무것도 보내지 않습니다.</translation>
    </message>
    <message>
        <source>Check</source>
        <translation>확인</translation>
    </message>
    <message>
        <source>Found By</source>
        <translation>발견 방법</translation>
    </message>
    <message>
        <source>
Another device answers at this address (%1).
Nothing is sent to it.</source>
        <translation>
이 주소에서 다른 장치가 응답합니다 (%1).
이 장치에는 아무것도 보내지 않습니다.</translation>
    </message>
    <message>
        <source>Clock</source>
        <translation>시계</translation>
    </message>
</context>
<context>
    <name>orv::ExcelExport</name>
    <message>
        <source>Excel Workbook (*.xlsx)</source>
        <translation>Excel 통합 문서 (*.xlsx)</translation>
    </message>
    <message>
        <source>The workbook could not be written to the temporary folder.</source>
        <translation>통합 문서를 임시 폴더에 쓰지 못했습니다.</translation>
    </message>
    <message>
        <source>The workbook could not be saved to %1:
%2</source>
        <translation>통합 문서를 %1에 저장하지 못했습니다:
%2</translation>
    </message>
    <message>
        <source>Export excel</source>
        <translation>Excel로 내보내기</translation>
    </message>
    <message>
        <source>Saved path : %1</source>
        <translation>저장 경로 : %1</translation>
    </message>
    <message>
        <source>Excel is not installed.</source>
        <translation>Excel이 설치되어 있지 않습니다.</translation>
    </message>
</context>
<context>
    <name>orv::FileDialog</name>
    <message>
        <source>Special file</source>
        <translation>특수 파일</translation>
    </message>
</context>
<context>
    <name>orv::KeychainCredentialStore</name>
    <message>
        <source>the secret store did not answer</source>
        <translation>비밀 저장소가 응답하지 않았습니다</translation>
    </message>
</context>
<context>
    <name>orv::SavedListCommand</name>
    <message>
        <source>(none)</source>
        <translation>(없음)</translation>
    </message>
    <message>
        <source>Firmware changed: %1 → %2</source>
        <translation>펌웨어 변경: %1 → %2</translation>
    </message>
    <message>
        <source>Name changed: %1 → %2</source>
        <translation>이름 변경: %1 → %2</translation>
    </message>
    <message>
        <source>Model changed: %1 → %2</source>
        <translation>모델 변경: %1 → %2</translation>
    </message>
    <message>
        <source>Camera lists (*.json)</source>
        <translation>카메라 목록 (*.json)</translation>
    </message>
    <message>
        <source>The list could not be saved to %1:
%2</source>
        <translation>목록을 %1에 저장하지 못했습니다:
%2</translation>
    </message>
    <message>
        <source>Save list</source>
        <translation>목록 저장</translation>
    </message>
    <message>
        <source>1 camera saved to %1</source>
        <translation>카메라 1대를 %1에 저장했습니다</translation>
    </message>
    <message>
        <source>%1 cameras saved to %2</source>
        <translation>카메라 %1대를 %2에 저장했습니다</translation>
    </message>
    <message>
        <source>%1 is not a saved camera list:
%2

Nothing was compared.</source>
        <translation>%1은(는) 저장된 카메라 목록이 아닙니다:
%2

아무것도 비교하지 않았습니다.</translation>
    </message>
    <message>
        <source>Compare with saved list</source>
        <translation>저장된 목록과 비교</translation>
    </message>
    <message>
        <source>New: not in the saved list</source>
        <translation>새 카메라: 저장된 목록에 없음</translation>
    </message>
    <message>
        <source>Moved: %1 → %2</source>
        <translation>주소 이동: %1 → %2</translation>
    </message>
    <message>
        <source>Gone: in %1 (line %2), not in this list</source>
        <translation>사라짐: %1(%2번째 줄)에 있으나 이 목록에 없음</translation>
    </message>
    <message>
        <source>%1 new, %2 moved, %3 changed, %4 gone</source>
        <translation>새 카메라 %1, 이동 %2, 변경 %3, 사라짐 %4</translation>
    </message>
    <message>
        <source>; 1 camera without a MAC left out</source>
        <translation>; MAC이 없는 카메라 1대 제외</translation>
    </message>
    <message>
        <source>; %1 cameras without a MAC left out</source>
        <translation>; MAC이 없는 카메라 %1대 제외</translation>
    </message>
</context>
<context>
    <name>orv::TextExportCommand</name>
    <message>
        <source>TXT Files (*.txt)</source>
        <translation>TXT 파일 (*.txt)</translation>
    </message>
    <message>
        <source>The list could not be saved to %1:
%2</source>
        <translation>목록을 %1에 저장하지 못했습니다:
%2</translation>
    </message>
    <message>
        <source>Export text</source>
        <translation>텍스트로 내보내기</translation>
    </message>
    <message>
        <source>Saved path : %1</source>
        <translation>저장 경로 : %1</translation>
    </message>
</context>
</TS>
