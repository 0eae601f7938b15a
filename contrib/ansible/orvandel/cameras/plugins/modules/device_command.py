#!/usr/bin/python
# A device command on a selection of a site's cameras, run by orvandel-cli on the site host.

from __future__ import annotations

DOCUMENTATION = r'''
module: device_command
short_description: Run a device command on a selection of a site's cameras
description:
  - Runs C(orvandel-cli COMMAND ... --yes --json) on the site host and returns each camera's
    result (ip, mac, address, result, check, outcome, reason, changed).
  - C(changed) only when a camera took the change; the task fails when a camera did not do
    as asked, with every camera's result beside the message.
  - In check mode the tool's dry run (C(--dry-run)) says what each camera would get, and
    nothing is sent.
  - Camera credentials and a new password reach the tool as files of mode 0600 made for the
    run and removed after it, never on its command line.
options:
  command:
    description: The device command.
    type: str
    required: true
    choices: [reboot, reset, firmware, set-ip, http, set-time, set-password]
  select:
    description: MAC addresses, IP addresses or serial numbers, or [all]. Not with plan.
    type: list
    elements: str
  verify: {description: Check each change (back after a reboot, the new firmware, ...)., type: bool, default: true}
  check_limit: {description: Seconds a check waits for a camera., type: int}
  image: {description: "firmware: the image on the site host.", type: path}
  max_parallel: {description: "firmware: at most this many uploads at a time.", type: int}
  stop_after_failures: {description: "firmware: no new upload once this many cameras failed.", type: int}
  path: {description: "http: the path and query to GET.", type: str}
  static: {description: "set-ip: the first camera's new address (the k-th gets it + k).", type: str}
  mask: {description: "set-ip: the subnet mask with static.", type: str}
  gateway: {description: "set-ip: the gateway with static.", type: str}
  addressing: {description: "set-ip: dhcp or apipa in place of static.", type: str, choices: [dhcp, apipa]}
  plan: {description: "set-ip: an address plan (CSV) on the site host; names its cameras itself.", type: path}
  ntp: {description: "set-time: NTP servers.", type: list, elements: str}
  from_pc: {description: "set-time: the site host's UTC time.", type: bool, default: false}
  user: {description: "set-password: the account whose password changes.", type: str}
  new_password: {description: "set-password: one new password for every camera.", type: str}
  generate: {description: "set-password: a strong password of its own for each camera.", type: bool, default: false}
  new_netrc:
    description: "set-password with generate: where the new netrc file goes (0600, must not exist)."
    type: path
extends_documentation_fragment: []
notes:
  - The discovery options of M(orvandel.cameras.discover) apply as well.
'''

EXAMPLES = r'''
- name: Reboot two cameras and check they come back
  orvandel.cameras.device_command:
    command: reboot
    select: ["00:1A:2B:00:00:01", "00:1A:2B:00:00:02"]
    login: camadm
    password: "{{ vault_camera_password }}"
'''

RETURN = r'''
results:
  description: One object per camera (in check mode, the dry run's objects).
  returned: always
  type: list
'''

from ansible.module_utils.basic import AnsibleModule
from ansible_collections.orvandel.cameras.plugins.module_utils.orvandel_cli import (
    DISCOVERY_ARGS, CliError, RunFolder, discovery_argv, parse_json, run_cli)


def command_argv(params, folder):
    argv = discovery_argv(params, folder)
    command = params['command']
    argv[1:1] = [command]
    if command == 'firmware':
        if not params.get('image'):
            raise CliError('firmware needs image')
        argv.insert(2, params['image'])
        if params.get('max_parallel'):
            argv += ['--max-parallel', str(params['max_parallel'])]
        if params.get('stop_after_failures'):
            argv += ['--stop-after-failures', str(params['stop_after_failures'])]
    elif command == 'http':
        if not params.get('path'):
            raise CliError('http needs path')
        argv.insert(2, params['path'])
    elif command == 'set-ip':
        if params.get('plan'):
            argv += ['--plan', params['plan']]
        elif params.get('static'):
            argv += ['--static', params['static'], '--mask', params.get('mask') or '',
                     '--gateway', params.get('gateway') or '']
        elif params.get('addressing'):
            argv.append('--' + params['addressing'])
        else:
            raise CliError('set-ip needs plan, static (with mask and gateway) or addressing')
    elif command == 'set-time':
        if params.get('ntp'):
            argv += ['--ntp', ','.join(params['ntp'])]
        elif params['from_pc']:
            argv.append('--from-pc')
        else:
            raise CliError('set-time needs ntp or from_pc')
    elif command == 'set-password':
        if not params.get('user'):
            raise CliError('set-password needs user')
        argv += ['--user', params['user']]
        if params['generate']:
            if not params.get('new_netrc'):
                raise CliError('generate needs new_netrc')
            argv += ['--generate', '--new-netrc', params['new_netrc']]
        elif params.get('new_password') is not None:
            argv += ['--new-password-file', folder.write('new-password', params['new_password'] + '\n')]
        else:
            raise CliError('set-password needs new_password or generate')
    if not (command == 'set-ip' and params.get('plan')):
        if not params.get('select'):
            raise CliError('select names the cameras (or [all])')
        # One item per line, from a file of the run: a long selection fits any command line.
        argv += ['--select', '@' + folder.write('selection', ''.join(s + '\n' for s in params['select']))]
    if params.get('check_limit'):
        argv += ['--check-limit', str(params['check_limit'])]
    argv.append('--verify' if params['verify'] else '--no-verify')
    argv += ['--yes', '--json']
    return argv


def main():
    arguments = dict(DISCOVERY_ARGS)
    arguments.update(
        command=dict(type='str', required=True,
                     choices=['reboot', 'reset', 'firmware', 'set-ip', 'http', 'set-time', 'set-password']),
        select=dict(type='list', elements='str'),
        verify=dict(type='bool', default=True),
        check_limit=dict(type='int'),
        image=dict(type='path'),
        max_parallel=dict(type='int'),
        stop_after_failures=dict(type='int'),
        path=dict(type='str'),
        static=dict(type='str'),
        mask=dict(type='str'),
        gateway=dict(type='str'),
        addressing=dict(type='str', choices=['dhcp', 'apipa']),
        plan=dict(type='path'),
        ntp=dict(type='list', elements='str'),
        from_pc=dict(type='bool', default=False),
        user=dict(type='str'),
        new_password=dict(type='str', no_log=True),
        generate=dict(type='bool', default=False),
        new_netrc=dict(type='path'),
    )
    module = AnsibleModule(argument_spec=arguments, supports_check_mode=True,
                           mutually_exclusive=[('plan', 'select'), ('plan', 'static'), ('static', 'addressing'),
                                               ('ntp', 'from_pc'), ('new_password', 'generate')])
    p = module.params
    try:
        with RunFolder() as folder:
            argv = command_argv(p, folder)
            if module.check_mode:
                argv.append('--dry-run')
            rc, out, err = run_cli(p, argv)
        results = parse_json(out, 'results') if out.strip() else []
    except CliError as e:
        module.fail_json(msg=str(e), results=[])
    if not isinstance(results, list):
        module.fail_json(msg='orvandel-cli printed no list of results', rc=rc, stderr=err, results=[])
    if module.check_mode:
        changed = any(r.get('send') for r in results)
        if rc != 0:
            module.fail_json(msg='the dry run refused the command (exit %d): %s' % (rc, err.strip()), rc=rc,
                             stderr=err, results=results, changed=False)
        module.exit_json(changed=changed, results=results, rc=rc, stderr=err)
    changed = any(r.get('changed') for r in results)
    if rc != 0:
        failed = [r for r in results if r.get('reason')]
        if results:
            msg = '%d of %d cameras did not do as asked' % (len(failed), len(results))
        else:
            msg = 'orvandel-cli %s did nothing (exit %d): %s' % (p['command'], rc, err.strip())
        module.fail_json(msg=msg, rc=rc, stderr=err, results=results, changed=changed)
    module.exit_json(changed=changed, results=results, rc=rc, stderr=err)


if __name__ == '__main__':
    main()
