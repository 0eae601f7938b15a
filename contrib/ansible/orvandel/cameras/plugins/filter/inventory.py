# Filters that merge the sites' inventories into one, keyed by MAC, and write it as CSV.

from __future__ import annotations

import csv
import io

from ansible.errors import AnsibleFilterError

DOCUMENTATION = r'''
name: merge_inventories
short_description: One inventory of every site's cameras, keyed by MAC
description:
  - Takes a list of C({site, inventory}) (the fact of M(orvandel.cameras.discover)) and returns
    C({format, version, sites, cameras}): each camera once, by MAC, with its C(site); a camera
    whose MAC another site lists too keeps the first site and names the others in C(also_at).
  - A camera without a MAC cannot be matched across sites and is listed under C(site/ip).
'''

_NO_MAC = ('', '00:00:00:00:00:00')

# The columns of the CSV, in order; a camera's other members stay in the JSON.
CSV_COLUMNS = ['mac', 'site', 'ip_address', 'name', 'model', 'serial_number', 'firmware_version',
               'firmware_date', 'ip_mode', 'subnet_mask', 'gateway', 'http_port', 'local_address',
               'found_by', 'address_check']


def merge_inventories(site_inventories):
    if not isinstance(site_inventories, list):
        raise AnsibleFilterError('merge_inventories takes a list of {site, inventory}')
    cameras = {}
    sites = []
    for entry in site_inventories:
        if not isinstance(entry, dict) or not isinstance(entry.get('inventory'), dict):
            raise AnsibleFilterError('merge_inventories: an entry without an inventory document')
        site = str(entry.get('site', ''))
        doc = entry['inventory']
        if doc.get('format') != 'orvandel-inventory' or doc.get('version') != 1:
            raise AnsibleFilterError('merge_inventories: site %s sent no orvandel-inventory version 1' % site)
        found = doc.get('cameras') or []
        sites.append(dict(site=site, host=doc.get('host', ''), collected=doc.get('collected', ''),
                          adapters=doc.get('adapters', []), cameras=len(found)))
        for camera in found:
            if not isinstance(camera, dict):
                continue
            mac = str(camera.get('mac', '')).upper()
            key = mac if mac not in _NO_MAC else '%s/%s' % (site, camera.get('ip_address', ''))
            if key in cameras:
                cameras[key].setdefault('also_at', []).append(site)
                continue
            merged = dict(camera)
            merged['site'] = site
            cameras[key] = merged
    return dict(format='orvandel-sites', version=1, sites=sites,
                cameras=dict(sorted(cameras.items())))


def _cell(value):
    if isinstance(value, list):
        value = ' '.join(str(v) for v in value)
    text = '' if value is None else str(value)
    # A camera's own text must stay text in a spreadsheet: never a formula.
    if text[:1] in ('=', '+', '-', '@', '\t', '\r'):
        text = "'" + text
    return text


def inventory_csv(merged):
    if not isinstance(merged, dict) or not isinstance(merged.get('cameras'), dict):
        raise AnsibleFilterError('inventory_csv takes the result of merge_inventories')
    out = io.StringIO()
    writer = csv.writer(out, lineterminator='\r\n')
    writer.writerow(CSV_COLUMNS)
    for key, camera in merged['cameras'].items():
        writer.writerow([_cell(camera.get(column, key if column == 'mac' else '')) for column in CSV_COLUMNS])
    return out.getvalue()


class FilterModule(object):
    def filters(self):
        return dict(merge_inventories=merge_inventories, inventory_csv=inventory_csv)
