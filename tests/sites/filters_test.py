# The collection's filters on what sites send: each camera once by MAC, the site kept, and a
# camera's text that a spreadsheet would run kept as text in the CSV.
import csv
import io
import sys
import unittest

sys.path.insert(0, sys.argv.pop(1))  # the collection's plugins/filter folder
import inventory  # noqa: E402
from ansible.errors import AnsibleFilterError  # noqa: E402


def doc(*cameras):
    return dict(format='orvandel-inventory', version=1, host='h', collected='2027-01-03T00:00:00Z',
                adapters=[], cameras=list(cameras))


class MergeTest(unittest.TestCase):
    def test_each_camera_once_with_its_site(self):
        a = dict(mac='00:1a:2b:00:00:01', ip_address='10.0.0.5', name='=HYPERLINK("x")')
        b = dict(mac='00:1A:2B:00:00:01', ip_address='10.1.0.5', name='moved')
        c = dict(mac='00:00:00:00:00:00', ip_address='10.1.0.9', name='no mac')
        merged = inventory.merge_inventories([dict(site='north', inventory=doc(a)),
                                              dict(site='south', inventory=doc(b, c))])
        cams = merged['cameras']
        self.assertEqual(sorted(cams), ['00:1A:2B:00:00:01', 'south/10.1.0.9'])
        self.assertEqual(cams['00:1A:2B:00:00:01']['site'], 'north')
        self.assertEqual(cams['00:1A:2B:00:00:01']['also_at'], ['south'])
        self.assertEqual([s['cameras'] for s in merged['sites']], [1, 2])
        rows = list(csv.DictReader(io.StringIO(inventory.inventory_csv(merged), newline='')))
        self.assertEqual(rows[0]['name'], '\'=HYPERLINK("x")')
        self.assertEqual(rows[1]['site'], 'south')

    def test_refuses_what_is_no_inventory(self):
        for bad in ([dict(site='x', inventory=dict(format='other', version=1))],
                    [dict(site='x', inventory=dict(format='orvandel-inventory', version=2, cameras=[]))],
                    [dict(site='x')], 'text'):
            with self.assertRaises(AnsibleFilterError):
                inventory.merge_inventories(bad)


if __name__ == '__main__':
    unittest.main()
